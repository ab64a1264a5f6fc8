// The video types the program folder's decoders.bin ships, as the user meets
// them: the open dialog's file types, and files and folders dropped on the
// program. The tests read the decoders.bin the build laid out beside them.
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DialogThread.h"
#include "DropBlock.h"

#include "CodecDiscovery.h"
#include "CommandLine.h"
#include "OpenFileDialog.h"
#include "Paths.h"
#include "Registry.h"
#include "TestSupport.h"

namespace {

// Holds one table of extensions against two ways into the program: the open dialog's file types
// and a drop of files and folders. For the dialog, the filter strings from LoadDecoderList are
// checked first, then the combo box of a real dialog run on its own thread. For drops, files are
// written to a scratch folder, passed through AddDroppedFiles and read back as paths. Both tests
// share a fixture that moves the registry root to a key of their own and puts it back afterwards.
const wchar_t kTestRoot[] = L"Software\\Morvane\\TrevaloVideoTest-types";

// The containers the shipped ffmpeg reads that the program must offer.
const wchar_t* const kVideoTypes[] = {L".mp4", L".m4v", L".mov", L".mkv", L".webm", L".avi",
                                      L".wmv", L".asf", L".flv", L".mpg", L".mpeg", L".m2v",
                                      L".vob", L".ts",  L".mts", L".m2ts", L".3gp", L".3g2",
                                      L".ogv", L".dv",  L".mxf", L".y4m"};

// The result is a set, so order and repeats don't count in the comparisons. "*.ts;*.dv" split at
// ";" finds 4, keeps "*.ts", goes on at 5 and keeps "*.dv". The separator must not be empty, or
// the position would never advance.
std::set<std::wstring> Split(const std::wstring& text, const std::wstring& separator) {
  std::set<std::wstring> parts;
  size_t at = 0;
  for (;;) {
    size_t next = text.find(separator, at);
    parts.insert(text.substr(at, next == std::wstring::npos ? std::wstring::npos : next - at));
    if (next == std::wstring::npos) return parts;
    at = next + separator.size();
  }
}

std::set<std::wstring> Patterns() {
  std::set<std::wstring> v;
  for (const wchar_t* e : kVideoTypes) v.insert(std::wstring(L"*") + e);
  return v;
}

// Takes the text from the last dot in lower case, so "c.MP4" matches ".mp4", while "i" has no dot
// and is refused.
bool IsVideoType(std::wstring name) {
  size_t dot = name.rfind(L'.');
  if (dot == std::wstring::npos) return false;
  std::wstring ext = name.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(), ::towlower);
  return std::find_if(std::begin(kVideoTypes), std::end(kVideoTypes),
                      [&](const wchar_t* t) { return ext == t; }) != std::end(kVideoTypes);
}

std::vector<std::wstring> Paths(const XKeyedList<SourceFileRecord>& list) {
  std::vector<std::wstring> v;
  for (int64_t i = 0; i < list.GetCount(); ++i) v.push_back(list.GetAt(i)->path.GetText());
  return v;
}

std::vector<std::wstring> Drop(const std::vector<std::wstring>& names) {
  SourceFileList list;
  HGLOBAL mem = MakeDrop(names);
  if (!mem) return {};
  AddDroppedFiles(list, static_cast<HDROP>(mem));
  GlobalFree(mem);
  return Paths(list);
}

class ShippedTypes : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMediaProgramFolder(nullptr);  // the test binary's own folder: the build's bin
    ASSERT_TRUE(trvtest::FileExists(trvtest::BinDir() + L"decoders.bin"));
    // Must be read before the switch on the next line, as TearDown restores the root from it.
    previousRoot_ = GetRegistryRootPath().GetText();
    SetRegistryRoot(HKEY_CURRENT_USER, kTestRoot);
  }
  void TearDown() override {
    // Parent and leaf together spell kTestRoot; change the two places together.
    DeleteKeyTree(HKEY_CURRENT_USER, L"Software\\Morvane", L"TrevaloVideoTest-types");
    SetRegistryRoot(HKEY_CURRENT_USER, previousRoot_.c_str());
  }
  std::wstring previousRoot_;
  trvtest::ScratchDir dir_{L"trv-types"};
};

TEST_F(ShippedTypes, OpenDialogOffersEveryTypeUnderOneName) {
  // What the dialog is given: "All Video Files" with every pattern, then the
  // one named entry with the same patterns.
  XStringList filters;
  LoadDecoderList(true, nullptr, &filters);
  ASSERT_EQ(filters.GetCount(), 2);
  const std::wstring all = filters[0]->GetText(), named = filters[1]->GetText();
  ASSERT_EQ(all.find(L"All Video Files\r"), 0u);
  EXPECT_EQ(Split(all.substr(all.find(L'\r') + 1), L";"), Patterns());
  EXPECT_EQ(Split(named.substr(named.find(L'\r') + 1), L";"), Patterns());

  // What the dialog shows.
  auto types = std::make_shared<std::vector<std::wstring>>();
  {
    // If an ASSERT leaves this block early, the destructor of t waits for the call and then
    // cancels the thread's windows.
    trvtest::DialogThread t([] {
      SourceFileList list;
      SelectVideoFiles(list);
    });
    HWND dlg = t.WaitForDialog();
    ASSERT_NE(dlg, nullptr);
    HWND combo = GetDlgItem(dlg, trvtest::kDialogIdFileTypes);
    LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      // CB_GETLBTEXT is given no buffer size, so this must hold the longest entry; the named one
      // expected here has 168 characters.
      wchar_t buf[1024] = {0};
      SendMessageW(combo, CB_GETLBTEXT, i, (LPARAM)buf);
      types->push_back(buf);
    }
    // Posted rather than sent, so this thread doesn't wait inside the dialog's handling. Finish is
    // true only if the call then returns by itself in time.
    PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)GetDlgItem(dlg, IDCANCEL));
    ASSERT_TRUE(t.Finish(20000));
  }
  ASSERT_EQ(types->size(), 2u);
  EXPECT_EQ((*types)[0], L"All Video Files");
  const std::wstring& shown = (*types)[1];
  const std::wstring prefix = L"Video Files  (";
  ASSERT_EQ(shown.find(prefix), 0u);
  ASSERT_EQ(shown.back(), L')');
  // Cuts off the prefix and the closing bracket: "Video Files  (*.ts; *.dv)" has 25 characters,
  // and 25 - 14 - 1 leaves the 10 of "*.ts; *.dv".
  EXPECT_EQ(Split(shown.substr(prefix.size(), shown.size() - prefix.size() - 1), L"; "), Patterns());
}

TEST_F(ShippedTypes, DropTakesOnlyVideoFilesInDropOrder) {
  const std::wstring folder = dir_ / L"mixed\\";
  ASSERT_TRUE(CreateFolderTree(XString((folder + L"inner\\").c_str())));
  std::set<std::wstring> inFolder;
  for (const wchar_t* name : {L"a.mkv", L"b.txt", L"c.MP4", L"d.jpg", L"e.webm", L"f.srt", L"g.m2ts",
                              L"h.y4m", L"i", L"inner\\j.mov", L"inner\\k.nfo", L"inner\\l.ts"}) {
    ASSERT_TRUE(trvtest::WriteBytes(folder + name, "x"));
    if (IsVideoType(name)) inFolder.insert(folder + name);
  }
  // Five names directly in the folder and two in inner; a fixed number keeps a mistake in
  // IsVideoType from quietly shrinking the expected set.
  ASSERT_EQ(inFolder.size(), 7u);
  for (const wchar_t* name : {L"first.avi", L"notes.txt", L"last.3gp", L"cover.png"})
    ASSERT_TRUE(trvtest::WriteBytes(dir_ / name, "x"));

  // Files come in the order dropped, the folder's video files where the
  // folder was; everything else stays out.
  std::vector<std::wstring> got =
      Drop({dir_ / L"first.avi", dir_ / L"notes.txt", folder.substr(0, folder.size() - 1),
            dir_ / L"cover.png", dir_ / L"last.3gp"});
  // 7 from the folder plus the two dropped singly makes 9. Counting the vector also catches
  // repeats, which the set comparison below would hide.
  ASSERT_EQ(got.size(), inFolder.size() + 2);
  EXPECT_EQ(got.front(), dir_ / L"first.avi");
  EXPECT_EQ(got.back(), dir_ / L"last.3gp");
  EXPECT_EQ(std::set<std::wstring>(got.begin() + 1, got.end() - 1), inFolder);

  // A text file alone is refused.
  EXPECT_TRUE(Drop({dir_ / L"notes.txt"}).empty());
}

}  // namespace
