// The elevated process's private folder.
#include "PrivateFolder.h"

#include <sddl.h>
#include <winternl.h>

#include "Paths.h"
#include "RandomSource.h"
#include "Text.h"

namespace {

typedef NTSTATUS(NTAPI* CreateFileFn)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                      PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);

const NTSTATUS kNameCollision = NTSTATUS(0xC0000035L);
const ULONG kCreateNew = 2;          // FILE_CREATE
const ULONG kFolderOptions = 0x21;   // FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT

CreateFileFn NativeCreateFile() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll ? reinterpret_cast<CreateFileFn>(
                     reinterpret_cast<void*>(GetProcAddress(ntdll, "NtCreateFile")))
               : nullptr;
}

// The system's own name of a path: "\??\C:\..." or "\??\UNC\server\...".
XString NativePath(const XString& path) {
  if (path.Left(2) == L"\\\\") return Cat(L"\\??\\UNC\\", path.From(3).GetText());
  return Cat(L"\\??\\", path.GetText());
}

// Creates the folder and opens it in one call: STATUS_SUCCESS, the name's
// collision, or another failure.
NTSTATUS CreateAndOpen(CreateFileFn create, const XString& path, PSECURITY_DESCRIPTOR security,
                       HANDLE& handle) {
  XString native = NativePath(path);
  UNICODE_STRING name;
  name.Buffer = native.text;
  name.Length = USHORT(native.GetLength() * sizeof(wchar_t));
  name.MaximumLength = USHORT(name.Length + sizeof(wchar_t));
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, nullptr, security);
  IO_STATUS_BLOCK status = {};
  // No delete sharing: while held, nobody renames it away or removes it.
  return create(&handle, FILE_LIST_DIRECTORY | READ_CONTROL | SYNCHRONIZE, &attributes, &status,
                nullptr, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE, kCreateNew,
                kFolderOptions, nullptr, 0);
}

}  // namespace

AdminOnlySecurity::AdminOnlySecurity() {
  // BA: the Administrators group, SY: SYSTEM; P: nothing inherited from the
  // folder above; OICI: files and folders made inside get the same.
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)", SDDL_REVISION_1, &descriptor_, nullptr))
    descriptor_ = nullptr;
}

AdminOnlySecurity::~AdminOnlySecurity() {
  if (descriptor_) LocalFree(descriptor_);
}

XString CreateHeldFolder(const XString& baseText, const wchar_t* prefix, bool adminOnly,
                         HandleHolder& held) {
  held.Reset();
  CreateFileFn create = NativeCreateFile();
  AdminOnlySecurity security;
  if (!create || (adminOnly && !security.Descriptor())) return XString();
  XString base = baseText;
  AddBackslash(base);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    XString path;
    path.Format(L"%s%s%04X.tmp", base.GetText(), prefix, gRandomSource.Next(0x10000));
    HANDLE handle = nullptr;
    NTSTATUS result =
        CreateAndOpen(create, path, adminOnly ? security.Descriptor() : nullptr, handle);
    if (result == 0) {
      held.Reset(handle);
      AddBackslash(path);
      return path;
    }
    if (result != kNameCollision) break;
  }
  return XString();
}
