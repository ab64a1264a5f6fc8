#pragma once
// The class factory of CTrvVideoShell. Its LockServer locks count with the
// objects in the server's lock count.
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
  ClassFactory() = default;
  ~ClassFactory() = default;
  std::atomic<ULONG> references_{1};
};
