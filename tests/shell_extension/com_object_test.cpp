// The COM object as the file manager sees it: the interfaces it answers, its
// type information, aggregation, the methods it leaves unimplemented, and
// the lock count that lets the server be unloaded.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "Sarnet_h.h"
#include "ShellTestSupport.h"

namespace {

using sarnettest::CreateShell;
using sarnettest::Ref;

// {E8025004-1C42-11D2-BE2C-00A0C9A83DA1}
const IID kColumnProviderIid = {
    0xe8025004, 0x1c42, 0x11d2, {0xbe, 0x2c, 0x00, 0xa0, 0xc9, 0xa8, 0x3d, 0xa1}};

// The test below uses this list both as the starting points and as the targets, so its 8 entries
// give 8 x 8 = 64 queries. An interface added here is checked against all the others without
// further code.
const IID* const kAnswered[] = {
    &__uuidof(ITrvVideoShell), &IID_IDispatch,    &IID_IPersistFile,  &IID_IQueryInfo,
    &IID_IShellExtInit,        &IID_IContextMenu, &kColumnProviderIid, &IID_IUnknown,
};

// Every interface comes from one object: asked for IUnknown, each gives the
// same pointer back, and each can reach every other.
TEST(ComObject, AnswersEachInterfaceOfOneObject) {
  Ref<IUnknown> object;
  ASSERT_EQ(S_OK, CreateShell(IID_IUnknown, object.Out()));
  for (const IID* iid : kAnswered) {
    Ref<IUnknown> asked;
    ASSERT_EQ(S_OK, object->QueryInterface(*iid, asked.Out()));
    // COM promises a stable pointer only for IUnknown; two other interfaces of one object may have
    // different addresses. Identity is therefore compared through this query and not on the asked
    // pointer itself.
    Ref<IUnknown> identity;
    ASSERT_EQ(S_OK, asked->QueryInterface(IID_IUnknown, identity.Out()));
    EXPECT_EQ(object.Get(), identity.Get());
    // Each interface is also asked for itself, which COM requires to succeed as well.
    for (const IID* other : kAnswered) {
      Ref<IUnknown> reached;
      EXPECT_EQ(S_OK, asked->QueryInterface(*other, reached.Out()));
    }
  }
  Ref<IUnknown> none;
  EXPECT_EQ(E_NOINTERFACE, object->QueryInterface(IID_IShellFolder, none.Out()));
  // A refused query must leave no pointer behind, or the Ref would release something it never
  // received.
  EXPECT_FALSE(none);
  EXPECT_EQ(E_NOINTERFACE, object->QueryInterface(IID_IClassFactory, none.Out()));
}

TEST(ComObject, TypeInformationComesFromTheEmbeddedTypeLibrary) {
  Ref<IDispatch> dispatch;
  ASSERT_EQ(S_OK, CreateShell(IID_IDispatch, dispatch.Out()));
  UINT count = 0;
  ASSERT_EQ(S_OK, dispatch->GetTypeInfoCount(&count));
  // One type information means that 0 is the only valid index; the last check of this test asks
  // for index 1 and expects it to be refused.
  EXPECT_EQ(1u, count);
  Ref<ITypeInfo> info;
  ASSERT_EQ(S_OK, dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.OutTyped()));
  TYPEATTR* attributes = nullptr;
  ASSERT_EQ(S_OK, info->GetTypeAttr(&attributes));
  EXPECT_TRUE(IsEqualGUID(__uuidof(ITrvVideoShell), attributes->guid));
  // A dual interface is reported by its dispatch side, so the kind is TKIND_DISPATCH and only the
  // flag checked next tells that it also has a vtable.
  EXPECT_EQ(TKIND_DISPATCH, attributes->typekind);
  EXPECT_TRUE(attributes->wTypeFlags & TYPEFLAG_FDUAL);
  // The attributes belong to the type information and go back through it; they must not be read
  // after this call.
  info->ReleaseTypeAttr(attributes);
  // GetDocumentation allocates both strings and the caller frees them. The same two variables
  // serve three calls, so they are freed before each next one.
  BSTR name = nullptr, help = nullptr;
  ASSERT_EQ(S_OK, info->GetDocumentation(MEMBERID_NIL, &name, &help, nullptr, nullptr));
  EXPECT_STREQ(L"ITrvVideoShell", name);
  EXPECT_STREQ(L"ITrvVideoShell Interface", help);
  SysFreeString(name);
  SysFreeString(help);

  Ref<ITypeLib> library;
  UINT index = 0;
  ASSERT_EQ(S_OK, info->GetContainingTypeLib(library.OutTyped(), &index));
  // Index -1 asks for the texts of the library itself, as MEMBERID_NIL does for a type.
  ASSERT_EQ(S_OK, library->GetDocumentation(-1, &name, &help, nullptr, nullptr));
  EXPECT_STREQ(L"TRSHELLLib", name);
  EXPECT_STREQ(L"Sarnet 1.0 Type Library", help);
  SysFreeString(name);
  SysFreeString(help);
  Ref<ITypeInfo> coclass;
  ASSERT_EQ(S_OK, library->GetTypeInfoOfGuid(kTrvVideoShellClsid, coclass.OutTyped()));
  ASSERT_EQ(S_OK, coclass->GetDocumentation(MEMBERID_NIL, &name, &help, nullptr, nullptr));
  EXPECT_STREQ(L"TrvVideoShell", name);
  EXPECT_STREQ(L"TrvVideoShell Class", help);
  SysFreeString(name);
  SysFreeString(help);

  Ref<ITypeInfo> missing;
  EXPECT_EQ(DISP_E_BADINDEX, dispatch->GetTypeInfo(1, LOCALE_USER_DEFAULT, missing.OutTyped()));
}

// The interface has no members of its own: names are unknown and calls
// find nothing, answered by the type information.
TEST(ComObject, DispatchFindsNoMembers) {
  Ref<IDispatch> dispatch;
  ASSERT_EQ(S_OK, CreateShell(IID_IDispatch, dispatch.Out()));
  wchar_t nameText[] = L"Convert";
  LPOLESTR names[] = {nameText};
  DISPID id = 0;
  EXPECT_EQ(DISP_E_UNKNOWNNAME,
            dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id));
  DISPPARAMS none = {};
  VARIANT result;
  VariantInit(&result);
  // The id 1 is made up, since the name lookup above gave none; Invoke has to refuse it on its
  // own.
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, dispatch->Invoke(1, IID_NULL, LOCALE_USER_DEFAULT,
                                                    DISPATCH_METHOD, &none, &result, nullptr,
                                                    nullptr));
}

// An aggregating object: the inner object's interfaces hand their IUnknown
// calls to the outer one, and the inner object's own IUnknown is separate.
class Outer : public IUnknown {
 public:
  // Counts each query that arrives, including those that the inner object's interfaces pass on.
  // IUnknown is answered with this object, which makes it the identity of the whole; other
  // interfaces are looked up in the inner object's own IUnknown. That one must not hand the query
  // back here, or the two would call each other without end.
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    ++queries;
    if (IsEqualIID(riid, IID_IUnknown)) {
      *object = this;
      AddRef();
      return S_OK;
    }
    return inner ? inner->QueryInterface(riid, object) : E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
  // Nothing is deleted at zero, because the test keeps this object on the stack; the count is only
  // there to be read.
  STDMETHODIMP_(ULONG) Release() override { return --references; }
  IUnknown* inner = nullptr;
  ULONG references = 1;
  int queries = 0;
};

TEST(ComObject, CanBeAggregated) {
  Outer outer;
  // An aggregating caller may ask only for IUnknown, since that is the one way to get the inner
  // object's own IUnknown. Any other interface must be refused at creation.
  EXPECT_EQ(CLASS_E_NOAGGREGATION,
            CoCreateInstance(kTrvVideoShellClsid, &outer, CLSCTX_INPROC_SERVER, IID_IContextMenu,
                             reinterpret_cast<void**>(&outer.inner)));
  ASSERT_EQ(S_OK, CoCreateInstance(kTrvVideoShellClsid, &outer, CLSCTX_INPROC_SERVER,
                                   IID_IUnknown, reinterpret_cast<void**>(&outer.inner)));
  ASSERT_NE(nullptr, outer.inner);
  EXPECT_NE(static_cast<IUnknown*>(&outer), outer.inner);

  IContextMenu* menu = nullptr;
  // The query goes to the inner object's own IUnknown, but the AddRef on the returned menu lands
  // in the outer object, whose count goes from 1 to 2.
  ASSERT_EQ(S_OK, outer.inner->QueryInterface(IID_IContextMenu, reinterpret_cast<void**>(&menu)));
  // Handed out through the inner unknown, the reference is the outer's.
  EXPECT_EQ(2u, outer.references);
  // Creation may already have asked the outer object for something, so only the difference counts.
  const int before = outer.queries;
  IUnknown* identity = nullptr;
  // This goes menu, outer, and the outer object answers with itself, raising its count to 3. The
  // two releases below bring it back to 1.
  ASSERT_EQ(S_OK, menu->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)));
  EXPECT_EQ(static_cast<IUnknown*>(&outer), identity);
  EXPECT_EQ(before + 1, outer.queries);
  identity->Release();
  menu->Release();
  EXPECT_EQ(1u, outer.references);
  // The inner object's own count falls to 0 here, while the outer object is still alive.
  EXPECT_EQ(0u, outer.inner->Release());
}

TEST(ComObject, LeavesPersistenceAndColumnsAlone) {
  Ref<IPersistFile> file;
  ASSERT_EQ(S_OK, CreateShell(IID_IPersistFile, file.Out()));
  CLSID clsid;
  EXPECT_EQ(E_NOTIMPL, file->GetClassID(&clsid));
  EXPECT_EQ(E_NOTIMPL, file->IsDirty());
  EXPECT_EQ(E_NOTIMPL, file->Save(L"C:\\x.mp4", TRUE));
  EXPECT_EQ(E_NOTIMPL, file->SaveCompleted(L"C:\\x.mp4"));
  LPOLESTR current = nullptr;
  EXPECT_EQ(E_NOTIMPL, file->GetCurFile(&current));
  // Load takes a null name as well as a path, and the test never creates that file, so success
  // says nothing about the file's existence.
  EXPECT_EQ(S_OK, file->Load(nullptr, STGM_READ));
  EXPECT_EQ(S_OK, file->Load(L"C:\\x.mp4", STGM_READ));

  Ref<IQueryInfo> info;
  ASSERT_EQ(S_OK, file->QueryInterface(IID_IQueryInfo, info.Out()));
  DWORD flags = 0;
  EXPECT_EQ(E_NOTIMPL, info->GetInfoFlags(&flags));

  Ref<IColumnProvider> columns;
  ASSERT_EQ(S_OK, file->QueryInterface(kColumnProviderIid, columns.Out()));
  SHCOLUMNINIT init = {};
  EXPECT_EQ(S_OK, columns->Initialize(&init));
  SHCOLUMNINFO column = {};
  // S_FALSE at index 0 ends the enumeration before the first column, so the provider offers none.
  EXPECT_EQ(S_FALSE, columns->GetColumnInfo(0, &column));
  SHCOLUMNID id = {};
  SHCOLUMNDATA data = {};
  VARIANT value;
  VariantInit(&value);
  EXPECT_EQ(S_FALSE, columns->GetItemData(&id, &data, &value));
}

// Objects, class factories and LockServer locks keep the server loaded;
// without any of them it may go.
TEST(ComObject, ObjectsFactoriesAndLocksKeepTheServerLoaded) {
  Ref<IUnknown> warm;
  ASSERT_EQ(S_OK, CreateShell(IID_IUnknown, warm.Out()));
  // The object made above has already loaded the server. GetModuleHandleW only finds a loaded
  // module; it neither loads it nor takes a reference on it.
  HMODULE server = GetModuleHandleW(sarnettest::ServerPath().c_str());
  ASSERT_NE(nullptr, server);
  auto canUnload =
      reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(GetProcAddress(server, "DllCanUnloadNow"));
  ASSERT_NE(nullptr, canUnload);
  EXPECT_EQ(S_FALSE, canUnload());
  warm.Reset();
  // S_OK says the server may go but unloads nothing, so the function pointer stays usable. The
  // count covers the whole process: an object leaked by an earlier test would make this fail.
  EXPECT_EQ(S_OK, canUnload());

  auto getClass = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
      GetProcAddress(server, "DllGetClassObject"));
  ASSERT_NE(nullptr, getClass);
  // A client may hold only the factory and create objects from it later.
  Ref<IClassFactory> factory;
  // The entry point is called directly, so the factory held here is the only new reference on the
  // server.
  ASSERT_EQ(S_OK, getClass(kTrvVideoShellClsid, IID_IClassFactory, factory.Out()));
  EXPECT_EQ(S_FALSE, canUnload());
  ASSERT_EQ(S_OK, factory->LockServer(TRUE));
  EXPECT_EQ(S_FALSE, canUnload());
  ASSERT_EQ(S_OK, factory->LockServer(FALSE));
  // The lock is gone, but the factory itself still counts.
  EXPECT_EQ(S_FALSE, canUnload());
  Ref<IUnknown> made;
  ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IUnknown, made.Out()));
  factory.Reset();
  EXPECT_EQ(S_FALSE, canUnload()) << "the object still lives";
  made.Reset();
  EXPECT_EQ(S_OK, canUnload());

  // A lock outlives the factory it was taken through.
  ASSERT_EQ(S_OK, getClass(kTrvVideoShellClsid, IID_IClassFactory, factory.Out()));
  ASSERT_EQ(S_OK, factory->LockServer(TRUE));
  factory.Reset();
  EXPECT_EQ(S_FALSE, canUnload());
  ASSERT_EQ(S_OK, getClass(kTrvVideoShellClsid, IID_IClassFactory, factory.Out()));
  // The lock taken through the first factory is undone through a second one, because the lock
  // count belongs to the server and not to a factory.
  ASSERT_EQ(S_OK, factory->LockServer(FALSE));
  factory.Reset();
  EXPECT_EQ(S_OK, canUnload());

  // A factory that could not be handed out holds nothing.
  Ref<IClassFactory> other;
  EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, getClass(IID_IUnknown, IID_IClassFactory, other.Out()));
  // Here the class is known and only the interface is wrong, so the refusal comes at a later stage
  // than the one above; neither may leave a count behind.
  EXPECT_EQ(E_NOINTERFACE, getClass(kTrvVideoShellClsid, IID_IDispatch, other.Out()));
  EXPECT_EQ(S_OK, canUnload());
}

}  // namespace
