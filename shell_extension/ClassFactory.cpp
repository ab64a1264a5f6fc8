// The class factory.
#include "ClassFactory.h"

#include <new>

#include "SarnetIds.h"
#include "ServerModule.h"
#include "TrvVideoShell.h"

// Hands out the COM factory for the server's one class and passes object creation on to
// CTrvVideoShell. A factory holds one server lock from constructor to destructor, and LockServer
// works on the same lock. It is born with one reference and deletes itself when the last is
// released.
HRESULT ClassFactory::Get(REFCLSID clsid, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!IsEqualCLSID(clsid, kTrvVideoShellClsid)) return CLASS_E_CLASSNOTAVAILABLE;
  ClassFactory* factory = new (std::nothrow) ClassFactory();
  if (!factory) return E_OUTOFMEMORY;
  HRESULT hr = factory->QueryInterface(riid, object);
  // Drops the creation reference: a successful query leaves the caller's one (1 + 1 - 1), a failed
  // one leaves 0 and frees the factory.
  factory->Release();
  return hr;
}

ClassFactory::ClassFactory() { LockServerModule(); }

ClassFactory::~ClassFactory() { UnlockServerModule(); }

HRESULT ClassFactory::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG ClassFactory::AddRef() { return ++references_; }

ULONG ClassFactory::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  return CTrvVideoShell::Create(outer, riid, object);
}

HRESULT ClassFactory::LockServer(BOOL lock) {
  if (lock)
    LockServerModule();
  else
    UnlockServerModule();
  return S_OK;
}
