#pragma once
// The class factory of CTrvVideoShell. The factory itself, its LockServer
// locks and the objects all count in the server's lock count: a client that
// holds only the factory keeps the library loaded.
#include <windows.h>
#include <unknwn.h>
#include <atomic>

class ClassFactory final : public IClassFactory {
 public:
  // DllGetClassObject: the factory for the server's class, answering riid.
  static HRESULT Get(REFCLSID clsid, REFIID riid, void** object);

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
  STDMETHODIMP LockServer(BOOL lock) override;

 private:
  ClassFactory();
  ~ClassFactory();
  std::atomic<ULONG> references_{1};
};
