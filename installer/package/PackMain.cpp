// BrenlowPack: builds an installer package. Every file under the folder
// becomes an archive entry named by its path relative to the folder; the
// setup script becomes "setup.dat"; the archive goes into a copy of the
// engine.
//
//   BrenlowPack.exe --engine=<Brenlow.exe> --script=<setup.dat>
//                   --folder=<folder> --out=<package.exe>
//
// Arguments are split the C runtime's way: a quoted folder must not end with
// a backslash, which would escape the closing quote.
#include <windows.h>

#include <cstdio>
#include <string>

#include "PayloadWriter.h"

namespace {

// The value of "--name=" among the arguments; empty when absent.
std::wstring Option(int argc, wchar_t** argv, const wchar_t* name) {
  std::wstring prefix = std::wstring(L"--") + name + L"=";
  for (int i = 1; i < argc; ++i)
    if (std::wstring(argv[i]).compare(0, prefix.size(), prefix) == 0)
      return std::wstring(argv[i]).substr(prefix.size());
  return std::wstring();
}

std::string Narrow(const std::wstring& text) {
  int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n : 1, '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

// Adds the files under folder\relative, sorted as the file system lists them.
bool AddFolder(PayloadWriter& writer, const std::wstring& folder, const std::wstring& relative) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((folder + relative + L"*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return true;
  bool ok = true;
  do {
    std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    std::wstring entry = relative + name;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ok = AddFolder(writer, folder, entry + L"\\") && ok;
    } else if (!writer.AddFile(Narrow(entry).c_str(), (folder + entry).c_str())) {
      fwprintf(stderr, L"cannot pack %ls\n", (folder + entry).c_str());
      ok = false;
    }
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring engine = Option(argc, argv, L"engine"), script = Option(argc, argv, L"script");
  std::wstring folder = Option(argc, argv, L"folder"), out = Option(argc, argv, L"out");
  if (engine.empty() || script.empty() || out.empty()) {
    fwprintf(stderr, L"usage: BrenlowPack --engine=exe --script=setup.dat [--folder=dir] --out=exe\n");
    return 2;
  }
  PayloadWriter writer;
  if (!writer.AddFile("setup.dat", script.c_str())) {
    fwprintf(stderr, L"cannot read %ls\n", script.c_str());
    return 1;
  }
  if (!folder.empty()) {
    if (folder.back() != L'\\') folder += L'\\';
    if (!AddFolder(writer, folder, L"")) return 1;
  }
  if (!EmbedPayload(engine.c_str(), writer.Build(), out.c_str())) {
    fwprintf(stderr, L"cannot write %ls\n", out.c_str());
    return 1;
  }
  return 0;
}
