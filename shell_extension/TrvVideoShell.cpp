// The COM object: interface table, aggregation and the methods.
#include "TrvVideoShell.h"

#include <new>

#include "ContextMenu.h"
#include "InfoTip.h"
#include "Launch.h"
#include "ServerModule.h"

namespace {

// The system headers declare the interface without its identifier.
// {E8025004-1C42-11D2-BE2C-00A0C9A83DA1}
const IID kColumnProviderIid = {
    0xe8025004, 0x1c42, 0x11d2, {0xbe, 0x2c, 0x00, 0xa0, 0xc9, 0xa8, 0x3d, 0xa1}};

}  // namespace

// The object starts with one reference. QueryInterface adds the caller's, and the Release after it
// drops the first, so a failed query brings the count to 0 and deletes the object with no separate
// clean-up.
HRESULT CTrvVideoShell::Create(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // An aggregating object must receive the inner IUnknown, the only interface that controls this
  // object's own lifetime; all the others forward to the outer object.
  if (outer && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  CTrvVideoShell* shell = new (std::nothrow) CTrvVideoShell(outer);
  if (!shell) return E_OUTOFMEMORY;
  // The first reference belongs to this call: asked for, then given up.
  HRESULT hr = shell->inner_.QueryInterface(riid, object);
  shell->inner_.Release();
  return hr;
}

// The outer object is stored without AddRef. It owns this one, so a counted reference back would
// form a cycle and neither would ever be freed.
CTrvVideoShell::CTrvVideoShell(IUnknown* outer)
    : inner_(this), controlling_(outer ? outer : &inner_) {
  // Paired with the unlock in the destructor, so DllCanUnloadNow answers S_FALSE while any object
  // is alive.
  LockServerModule();
}

CTrvVideoShell::~CTrvVideoShell() {
  if (typeInfo_) typeInfo_->Release();
  UnlockServerModule();
}

// ---- IUnknown ----

HRESULT CTrvVideoShell::FindInterface(REFIID riid, void** object) {
  // IUnknown yields inner_, not this, which keeps its counting apart from the outer object's. Each
  // other interface is cast to its own base, because every base has its own method table and an
  // uncast this would hand out the wrong one.
  if (IsEqualIID(riid, IID_IUnknown)) {
    *object = static_cast<IUnknown*>(&inner_);
  } else if (IsEqualIID(riid, __uuidof(ITrvVideoShell)) || IsEqualIID(riid, IID_IDispatch)) {
    *object = static_cast<ITrvVideoShell*>(this);
  } else if (IsEqualIID(riid, IID_IPersistFile)) {
    *object = static_cast<IPersistFile*>(this);
  } else if (IsEqualIID(riid, IID_IQueryInfo)) {
    *object = static_cast<IQueryInfo*>(this);
  } else if (IsEqualIID(riid, IID_IShellExtInit)) {
    *object = static_cast<IShellExtInit*>(this);
  } else if (IsEqualIID(riid, IID_IContextMenu)) {
    *object = static_cast<IContextMenu*>(this);
  } else if (IsEqualIID(riid, kColumnProviderIid)) {
    *object = static_cast<IColumnProvider*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Counted through the pointer being returned: inner_ raises this object's own count, while any
  // other interface raises the controlling object's, as aggregation requires.
  static_cast<IUnknown*>(*object)->AddRef();
  return S_OK;
}

// The null test is made here because FindInterface writes to object unchecked.
HRESULT CTrvVideoShell::Inner::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  return owner_->FindInterface(riid, object);
}

ULONG CTrvVideoShell::Inner::AddRef() { return ++owner_->references_; }

ULONG CTrvVideoShell::Inner::Release() {
  // The count is kept in a local because inner_ is part of the owner: after the delete this object
  // is gone too, and no member may be read.
  const ULONG left = --owner_->references_;
  if (left == 0) delete owner_;
  return left;
}

// These three forward to the controlling unknown, so a client of an aggregated object sees the
// outer object's identity and count. Without aggregation they end in inner_.
HRESULT CTrvVideoShell::QueryInterface(REFIID riid, void** object) {
  return controlling_->QueryInterface(riid, object);
}

ULONG CTrvVideoShell::AddRef() { return controlling_->AddRef(); }

ULONG CTrvVideoShell::Release() { return controlling_->Release(); }

// ---- IDispatch ----

HRESULT CTrvVideoShell::LoadTypeInfo() {
  // Loaded on first use and kept until the destructor; the IDispatch methods below call this
  // before they touch typeInfo_.
  if (typeInfo_) return S_OK;
  XString path = GetModulePath(ExtensionModule());
  ITypeLib* library = nullptr;
  // The type library is read from the server's own file, and REGKIND_NONE keeps the load from
  // registering it.
  HRESULT hr = LoadTypeLibEx(path.GetText(), REGKIND_NONE, &library);
  if (FAILED(hr)) return hr;
  hr = library->GetTypeInfoOfGuid(__uuidof(ITrvVideoShell), &typeInfo_);
  // The type info holds its own reference to the library, so this one can be given up at once,
  // whether or not the lookup worked.
  library->Release();
  return hr;
}

HRESULT CTrvVideoShell::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT CTrvVideoShell::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  HRESULT hr = LoadTypeInfo();
  if (FAILED(hr)) return hr;
  // The caller releases what it receives, so it gets a reference of its own beside the cached one.
  typeInfo_->AddRef();
  *info = typeInfo_;
  return S_OK;
}

HRESULT CTrvVideoShell::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                      DISPID* ids) {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  HRESULT hr = LoadTypeInfo();
  if (FAILED(hr)) return hr;
  return typeInfo_->GetIDsOfNames(names, count, ids);
}

HRESULT CTrvVideoShell::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                               VARIANT* result, EXCEPINFO* exception, UINT* argError) {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  HRESULT hr = LoadTypeInfo();
  if (FAILED(hr)) return hr;
  // The type info calls through the method table of the interface it describes, so the pointer
  // must be the ITrvVideoShell base.
  return typeInfo_->Invoke(static_cast<ITrvVideoShell*>(this), id, flags, params, result,
                           exception, argError);
}

// ---- IPersistFile ----

HRESULT CTrvVideoShell::GetClassID(CLSID*) { return E_NOTIMPL; }
HRESULT CTrvVideoShell::IsDirty() { return E_NOTIMPL; }

// Only remembers the name; the file is not opened until a tip is asked for. A null name keeps the
// previous one and still succeeds.
HRESULT CTrvVideoShell::Load(LPCOLESTR fileName, DWORD) {
  if (fileName) tipFileName_ = fileName;
  return S_OK;
}

HRESULT CTrvVideoShell::Save(LPCOLESTR, BOOL) { return E_NOTIMPL; }
HRESULT CTrvVideoShell::SaveCompleted(LPCOLESTR) { return E_NOTIMPL; }
HRESULT CTrvVideoShell::GetCurFile(LPOLESTR*) { return E_NOTIMPL; }

// ---- IQueryInfo ----

HRESULT CTrvVideoShell::GetInfoTip(DWORD, LPWSTR* tip) {
  if (!tip) return E_POINTER;
  *tip = nullptr;
  XString text;
  // Needs a Load first, which names the file. An empty text is reported as a failure, so the
  // caller gets no tip instead of a blank one.
  if (!GetTipText(tipFileName_, text) || text.IsEmpty()) return E_FAIL;
  IMalloc* allocator = nullptr;
  // The caller frees the text with the shell's allocator, so memory from new or malloc would not
  // do.
  if (FAILED(SHGetMalloc(&allocator)) || !allocator) return E_FAIL;
  // size includes the closing null, so no extra character is added.
  auto* copy = static_cast<wchar_t*>(allocator->Alloc((SIZE_T)text.size * sizeof(wchar_t)));
  allocator->Release();
  if (!copy) return E_OUTOFMEMORY;
  text.CopyTo(copy);
  *tip = copy;
  return S_OK;
}

HRESULT CTrvVideoShell::GetInfoFlags(DWORD*) { return E_NOTIMPL; }

// ---- IShellExtInit ----

HRESULT CTrvVideoShell::Initialize(PCIDLIST_ABSOLUTE, IDataObject* data, HKEY) {
  // Cleared before any check, so a failed call cannot leave the files of an earlier selection for
  // InvokeCommand.
  selectedFiles_.Clear();
  if (!data) return E_INVALIDARG;
  FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium = {};
  // Once GetData succeeds the medium belongs to this method, and each way out below releases it.
  if (FAILED(data->GetData(&format, &medium))) return E_INVALIDARG;
  void* drop = medium.tymed == TYMED_HGLOBAL ? GlobalLock(medium.hGlobal) : nullptr;
  if (!drop) {
    ReleaseStgMedium(&medium);
    return E_INVALIDARG;
  }
  // The names are read while the block is locked; unlocking and releasing the medium must come
  // after this.
  FilesFromDrop(static_cast<HDROP>(drop), selectedFiles_);
  GlobalUnlock(medium.hGlobal);
  ReleaseStgMedium(&medium);
  return S_OK;
}

// ---- IContextMenu ----

HRESULT CTrvVideoShell::QueryContextMenu(HMENU menu, UINT position, UINT firstId, UINT lastId,
                                         UINT flags) {
  return AddConvertMenuItem(menu, position, firstId, lastId, flags);
}

HRESULT CTrvVideoShell::InvokeCommand(CMINVOKECOMMANDINFO* info) {
  if (!info) return E_INVALIDARG;
  switch (ResolveInvokedCommand(ReadInvokedCommand(*info))) {
    case kConvertCommand:
      // Uses the files from the last Initialize and the server's own folder, where the main
      // program is looked for. The command reports success whatever the launch does.
      LaunchConverter(selectedFiles_, GetModuleFolder(ExtensionModule()));
      return S_OK;
    case kEditTagsCommand:
      return S_OK;
    default:
      return E_INVALIDARG;
  }
}

HRESULT CTrvVideoShell::GetCommandString(UINT_PTR command, UINT kind, UINT*, CHAR* buffer,
                                         UINT size) {
  return CopyCommandString(command, kind, buffer, size);
}

// ---- IColumnProvider ----

HRESULT CTrvVideoShell::Initialize(LPCSHCOLUMNINIT) { return S_OK; }
// S_FALSE tells the file manager that there is no column at this index, so its enumeration ends at
// the first one.
HRESULT CTrvVideoShell::GetColumnInfo(DWORD, SHCOLUMNINFO*) { return S_FALSE; }
HRESULT CTrvVideoShell::GetItemData(LPCSHCOLUMNID, LPCSHCOLUMNDATA, VARIANT*) { return S_FALSE; }
