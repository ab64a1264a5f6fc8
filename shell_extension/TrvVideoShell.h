#pragma once
// CTrvVideoShell: the server's one class. It puts "Convert To" into the file
// manager's context menu and starts the main program with the selected
// files, and it answers the file manager's info-tip requests.
//
// Apartment model: the file manager calls one object from one thread. The
// object may be aggregated; its own IUnknown is then a separate inner part.
#include <windows.h>
#include <shlobj.h>
#include <atomic>

#include "Sarnet_h.h"
#include "XLists.h"
#include "XString.h"

class CTrvVideoShell final : public ITrvVideoShell,
                             public IPersistFile,
                             public IQueryInfo,
                             public IShellExtInit,
                             public IContextMenu,
                             public IColumnProvider {
 public:
  // The class factory's CreateInstance: a new object (inside outer when it
  // is given, which then must ask for IUnknown) answering riid.
  static HRESULT Create(IUnknown* outer, REFIID riid, void** object);

  // ---- IUnknown (the controlling unknown's) ----
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // ---- IDispatch, from the type library ----
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                             DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                      VARIANT* result, EXCEPINFO* exception, UINT* argError) override;

  // ---- IPersistFile: only Load, which names the tip's file ----
  STDMETHODIMP GetClassID(CLSID* clsid) override;
  STDMETHODIMP IsDirty() override;
  STDMETHODIMP Load(LPCOLESTR fileName, DWORD mode) override;
  STDMETHODIMP Save(LPCOLESTR fileName, BOOL remember) override;
  STDMETHODIMP SaveCompleted(LPCOLESTR fileName) override;
  STDMETHODIMP GetCurFile(LPOLESTR* fileName) override;

  // ---- IQueryInfo ----
  STDMETHODIMP GetInfoTip(DWORD flags, LPWSTR* tip) override;
  STDMETHODIMP GetInfoFlags(DWORD* flags) override;

  // ---- IShellExtInit: the selected files ----
  STDMETHODIMP Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* data, HKEY progIdKey) override;

  // ---- IContextMenu ----
  STDMETHODIMP QueryContextMenu(HMENU menu, UINT position, UINT firstId, UINT lastId,
                                UINT flags) override;
  STDMETHODIMP InvokeCommand(CMINVOKECOMMANDINFO* info) override;
  STDMETHODIMP GetCommandString(UINT_PTR command, UINT kind, UINT* reserved, CHAR* buffer,
                                UINT size) override;

  // ---- IColumnProvider: no columns ----
  STDMETHODIMP Initialize(LPCSHCOLUMNINIT init) override;
  STDMETHODIMP GetColumnInfo(DWORD index, SHCOLUMNINFO* info) override;
  STDMETHODIMP GetItemData(LPCSHCOLUMNID column, LPCSHCOLUMNDATA data, VARIANT* value) override;

 private:
  // The object's own IUnknown: the only one that counts references and
  // hands out the interfaces.
  class Inner : public IUnknown {
   public:
    explicit Inner(CTrvVideoShell* owner) : owner_(owner) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

   private:
    CTrvVideoShell* owner_;
  };

  explicit CTrvVideoShell(IUnknown* outer);
  ~CTrvVideoShell();
  CTrvVideoShell(const CTrvVideoShell&) = delete;
  CTrvVideoShell& operator=(const CTrvVideoShell&) = delete;

  HRESULT FindInterface(REFIID riid, void** object);
  HRESULT LoadTypeInfo();

  Inner inner_;
  IUnknown* controlling_;  // the aggregating object, or inner_
  std::atomic<ULONG> references_{1};
  ITypeInfo* typeInfo_ = nullptr;

  XStringList selectedFiles_;  // from the last Initialize, in the given order
  XString tipFileName_;        // from the last Load
};
