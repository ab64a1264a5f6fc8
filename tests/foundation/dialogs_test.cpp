// The common dialogs, driven for real: each dialog runs on a thread of its
// own while the test thread finds its window, fills in the name and presses
// OK or Cancel by messages. Every wait has a deadline, and a dialog that does
// not go away is cancelled rather than left to hang the run.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DialogThread.h"
#include "WindowText.h"
#include "XStringText.h"

#include "Dialogs.h"
#include "TestSupport.h"
#include "XLists.h"
#include "XPtrArray.h"

namespace {

using trvtest::W;
// Narrows text for failure messages: a character at 128 or above becomes one '?', so the output
// keeps the length of the input. It is meant for display, not for comparing.
std::string N(const std::wstring& s) {
  std::string o;
  for (wchar_t c : s) o += c < 128 ? (char)c : '?';
  return o;
}

// Copies the texts out in list order, so a test can compare the whole list in one EXPECT_EQ and
// have every entry printed on failure. Item data is not copied.
std::vector<std::wstring> Items(const XStringList& list) {
  std::vector<std::wstring> v;
  for (int64_t i = 0; i < list.GetCount(); ++i) v.push_back(W(*list[i]));
  return v;
}

using trvtest::DialogThread;
using trvtest::kDialogIdFileNameCombo;
using trvtest::kDialogIdFileNameEdit;
using trvtest::kDialogIdFileTypes;

// The name box can carry either of two control ids, so the combo is tried first and the plain edit
// second. A failed ASSERT here returns from this helper alone; the calling test goes on to press
// its button.
void SetFileName(HWND dialog, const std::wstring& text) {
  HWND box = GetDlgItem(dialog, kDialogIdFileNameCombo);
  if (!box) box = GetDlgItem(dialog, kDialogIdFileNameEdit);
  ASSERT_NE(box, nullptr);
  SetWindowTextW(box, text.c_str());
}

// Posted, not sent: should the dialog answer with a message box of its own,
// the test thread must not wait on it.
void PressButton(HWND dialog, int id) {
  // Builds the message a real click sends: the control id in the low word, BN_CLICKED in the high
  // word and the button's own handle in lParam.
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id));
}

using trvtest::WindowText;

// The descriptions listed in the dialog's file-type box.
std::vector<std::wstring> FileTypes(HWND dialog) {
  std::vector<std::wstring> v;
  HWND combo = GetDlgItem(dialog, kDialogIdFileTypes);
  // CB_ERR is negative, so a failed count leaves the loop unentered and the answer empty.
  LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    // CB_GETLBTEXT is given no buffer length, so a description must fit in 511 characters and its
    // NUL.
    wchar_t buf[512] = {0};
    SendMessageW(combo, CB_GETLBTEXT, i, (LPARAM)buf);
    v.push_back(buf);
  }
  return v;
}

// Gives each test a scratch folder with three videos and one text file, and keeps the Windows
// version that was in force. The folder picker tests change that version for the whole process, so
// it has to be put back.
class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    version_ = GetWindowsMajorVersion();
    for (const wchar_t* name : {L"a.mp4", L"b.mp4", L"c clip.mkv", L"notes.txt"})
      ASSERT_TRUE(trvtest::WriteBytes(dir_ / name, "x"));
  }
  // Runs after a failed ASSERT as well, so a version of 5 set by one test does not reach the next.
  void TearDown() override { SetWindowsMajorVersion(version_); }
  trvtest::ScratchDir dir_{L"trv-fmt-dlg"};
  uint32_t version_ = 0;
};

// ---- The open dialog ----

struct OpenRun {
  bool ok = false;
  XStringList paths;
};

TEST_F(DialogsTest, OpenDialogChoosesThreeFilesInOneFolder) {
  // The lambda copies the shared pointer, so the results stay alive as long as either side holds
  // them, even when an ASSERT leaves the test early.
  auto run = std::make_shared<OpenRun>();
  // An entry from before the call, so the comparison below also proves that the call replaces the
  // list instead of adding to it.
  run->paths.Add(L"left over");
  auto filters = std::make_shared<XStringList>();
  // A filter is one string with '\r' between the description and the patterns. The file-type box
  // is expected to show the part before it.
  filters->Add(L"Video files (*.mp4;*.mkv)\r*.mp4;*.mkv", 7);
  filters->Add(L"Text\r*.txt", 8);
  // Captured by value along with the pointers, so folder.c_str() inside the lambda points into the
  // lambda's own copy.
  std::wstring folder = dir_.Path();
  {
    // The inner block ends the DialogThread before the results are looked at.
    DialogThread t([=] {
      run->ok = ShowOpenFileDialog(run->paths, L"Trevalo: Open Videos", 0x81A04, L"All files\r*.*",
                                   filters.get(), folder.c_str(), nullptr);
    });
    HWND dlg = t.WaitForDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(WindowText(dlg), L"Trevalo: Open Videos");
    // The list's filters come first, then the single entry.
    EXPECT_EQ(FileTypes(dlg), (std::vector<std::wstring>{L"Video files (*.mp4;*.mkv)", L"Text",
                                                         L"All files"}));
    // Several names are typed in quotes with blanks between them, which is also what keeps "c
    // clip.mkv" in one piece. The names carry no folder, so the folder passed to the call has to
    // supply it.
    SetFileName(dlg, L"\"a.mp4\" \"b.mp4\" \"c clip.mkv\"");
    PressButton(dlg, IDOK);
    // Stops the test at the deadline, so run is not read while the dialog's thread might still be
    // writing to it.
    ASSERT_TRUE(t.Finish(20000));
  }
  EXPECT_TRUE(run->ok);
  EXPECT_EQ(Items(run->paths),
            (std::vector<std::wstring>{dir_ / L"a.mp4", dir_ / L"b.mp4", dir_ / L"c clip.mkv"}));
  // The caller's filter list is left as it was.
  EXPECT_EQ(filters->GetCount(), 2);
}

TEST_F(DialogsTest, OpenDialogAnswersFullPaths) {
  // Whether a bare name or a full path is typed, the list must hold exactly one full path. A
  // single file chosen with multi-select on must not be split into a folder and a name.
  const struct {
    uint32_t flags;
    std::wstring typed;
    std::wstring expected;
  } cases[] = {
      {0x81A04, L"b.mp4", dir_ / L"b.mp4"},  // one file with multi-select on
      {0x81800, L"c clip.mkv", dir_ / L"c clip.mkv"},
      {0x01800, dir_ / L"notes.txt", dir_ / L"notes.txt"},  // OFN_EXPLORER is added
  };
  for (const auto& c : cases) {
    auto run = std::make_shared<OpenRun>();
    std::wstring folder = dir_.Path();
    // The lambda uses this copy, so it captures the flags and not the whole case.
    uint32_t flags = c.flags;
    {
      DialogThread t([=] {
        run->ok = ShowOpenFileDialog(run->paths, L"Trevalo: Load DSP Effect Selections", flags,
                                     nullptr, nullptr, folder.c_str(), nullptr);
      });
      HWND dlg = t.WaitForDialog();
      ASSERT_NE(dlg, nullptr);
      // Without filters the dialog offers one filter with a blank description.
      EXPECT_EQ(FileTypes(dlg), (std::vector<std::wstring>{L" "}));
      SetFileName(dlg, c.typed);
      PressButton(dlg, IDOK);
      ASSERT_TRUE(t.Finish(20000)) << N(c.typed);
    }
    EXPECT_TRUE(run->ok) << N(c.typed);
    EXPECT_EQ(Items(run->paths), (std::vector<std::wstring>{c.expected})) << N(c.typed);
  }
}

TEST_F(DialogsTest, CancelledOpenDialogAnswersFalseAndEmpty) {
  auto run = std::make_shared<OpenRun>();
  // Starts with the opposite of the expected answer, so the false below can come only from the
  // call.
  run->ok = true;
  run->paths.Add(L"left over");
  {
    DialogThread t([=] {
      run->ok = ShowOpenFileDialog(run->paths, L"Trevalo: Open Videos", 0x81A04, nullptr, nullptr,
                                   nullptr, nullptr);
    });
    HWND dlg = t.WaitForDialog();
    ASSERT_NE(dlg, nullptr);
    // A name is typed before Cancel, to show that text left in the box does not reach the list.
    SetFileName(dlg, L"a.mp4");
    PressButton(dlg, IDCANCEL);
    ASSERT_TRUE(t.Finish(20000));
  }
  EXPECT_FALSE(run->ok);
  EXPECT_EQ(run->paths.GetCount(), 0);
}

// ---- The save dialog for effect chains ----

TEST_F(DialogsTest, SaveDialogAddsTheExtensionOnlyWhenMissing) {
  // The extension is added to a name that has none. A trailing dot counts as none and is not
  // doubled: "dotted." gives "dotted.dspeffect". Another extension such as ".txt" is kept, and in
  // "my.chain.dspeffect" the last dot decides, so nothing is added.
  const struct {
    std::wstring typed;
    std::wstring expected;
  } cases[] = {
      {dir_ / L"chain", dir_ / L"chain.dspeffect"},
      {dir_ / L"dotted.", dir_ / L"dotted.dspeffect"},
      {dir_ / L"chain.txt", dir_ / L"chain.txt"},
      {dir_ / L"my.chain.dspeffect", dir_ / L"my.chain.dspeffect"},
  };
  for (const auto& c : cases) {
    struct Run {
      bool ok = false;
      XString path;
    };
    auto run = std::make_shared<Run>();
    {
      DialogThread t([=] { run->ok = ShowSaveDspSelectionsDialog(run->path, nullptr); });
      HWND dlg = t.WaitForDialog();
      ASSERT_NE(dlg, nullptr);
      EXPECT_EQ(WindowText(dlg), L"Trevalo: Save DSP Effect Selections");
      // Just the description is listed here; the pattern behind it is not part of the text.
      EXPECT_EQ(FileTypes(dlg), (std::vector<std::wstring>{L"DSP Effect Selections (*.dspeffect)"}));
      SetFileName(dlg, c.typed);
      PressButton(dlg, IDOK);
      ASSERT_TRUE(t.Finish(20000)) << N(c.typed);
    }
    EXPECT_TRUE(run->ok);
    EXPECT_EQ(W(run->path), c.expected);
    EXPECT_FALSE(trvtest::FileExists(c.expected));  // choosing a name writes nothing
  }
}

TEST_F(DialogsTest, CancelledSaveDialogAnswersFalseAndEmpty) {
  struct Run {
    // Both fields start with what a cancelled dialog must not leave behind: true and a path.
    bool ok = true;
    XString path{L"left over"};
  };
  auto run = std::make_shared<Run>();
  {
    DialogThread t([=] { run->ok = ShowSaveDspSelectionsDialog(run->path, nullptr); });
    HWND dlg = t.WaitForDialog();
    ASSERT_NE(dlg, nullptr);
    PressButton(dlg, IDCANCEL);
    ASSERT_TRUE(t.Finish(20000));
  }
  EXPECT_FALSE(run->ok);
  EXPECT_EQ(W(run->path), L"");
}

// ---- The folder picker ----

struct FolderRun {
  bool ok = false;
  XString folder{L"left over"};
};

TEST_F(DialogsTest, NewerFolderPickerAnswersWithoutBackslash) {
  // The version decides which picker BrowseForFolder opens, so it has to be set before the dialog
  // thread starts. 10 gives the newer one.
  SetWindowsMajorVersion(10);
  std::wstring sub = dir_ / L"Output";
  ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
  auto run = std::make_shared<FolderRun>();
  {
    DialogThread t([=] { run->ok = BrowseForFolder(run->folder, L"Trevalo: Select Output Folder", nullptr); });
    HWND dlg = t.WaitForDialog();
    ASSERT_NE(dlg, nullptr);
    // The newer picker has the name box of the file dialogs.
    ASSERT_NE(GetDlgItem(dlg, kDialogIdFileNameEdit), nullptr);
    // The full path is typed, so the result does not depend on the folder the picker happens to
    // open in.
    SetFileName(dlg, sub);
    PressButton(dlg, IDOK);
    ASSERT_TRUE(t.Finish(20000));
  }
  EXPECT_TRUE(run->ok);
  EXPECT_EQ(W(run->folder), sub);
}

TEST_F(DialogsTest, OlderFolderPickerAnswersWithBackslash) {
  // With version 5 the call opens the older picker, whose answer differs from the newer one by its
  // trailing backslash.
  SetWindowsMajorVersion(5);
  std::wstring sub = dir_ / L"Base";
  ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
  auto run = std::make_shared<FolderRun>();
  {
    DialogThread t([=] { run->ok = BrowseForFolder(run->folder, L"Trevalo: Select Base Fixed Folder", nullptr); });
    HWND dlg = t.WaitForDialog();
    ASSERT_NE(dlg, nullptr);
    // The older picker is the shell's folder browser: a tree, no name box.
    HWND tree = FindWindowExW(dlg, nullptr, L"SysTreeView32", nullptr);
    // An EXPECT and not an ASSERT, so the test still presses OK when the tree is missing; the loop
    // below copes with a null tree.
    EXPECT_NE(tree, nullptr);
    bool titleShown = false;
    // Passing the last child found makes the search go on after it, and null ends the walk. The
    // title may be in any of the dialog's labels, so one match is enough.
    for (HWND c = nullptr; (c = FindWindowExW(dlg, c, L"Static", nullptr)) != nullptr;)
      titleShown = titleShown || WindowText(c) == L"Trevalo: Select Base Fixed Folder";
    EXPECT_TRUE(titleShown);
    // The browser fills its tree as it goes: select until the folder is the
    // tree's current item, so OK answers with it.
    for (int i = 0; i < 100; ++i) {
      // TRUE says that lParam is a path text and not an item id list. The message is sent, so the
      // text stays valid until the dialog has handled it.
      SendMessageW(dlg, BFFM_SETSELECTIONW, TRUE, (LPARAM)sub.c_str());
      wchar_t name[MAX_PATH] = {0};
      TVITEMW item = {};
      item.mask = TVIF_TEXT;
      // The caret item is the tree's current selection. While there is none the handle is null and
      // the round counts as not ready.
      item.hItem = tree ? (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0) : nullptr;
      // The tree runs on another thread but in this same process, so it can write straight into
      // this buffer.
      item.pszText = name;
      item.cchTextMax = MAX_PATH;
      if (item.hItem && SendMessageW(tree, TVM_GETITEMW, 0, (LPARAM)&item) &&
          std::wstring(name) == L"Base")
        break;
      // At most 100 rounds of 50 ms, about five seconds of sleeping. After that OK is pressed
      // anyway, and the path check at the end decides.
      Sleep(50);
    }
    PressButton(dlg, IDOK);
    ASSERT_TRUE(t.Finish(20000));
  }
  EXPECT_TRUE(run->ok);
  EXPECT_EQ(W(run->folder), sub + L"\\");
}

TEST_F(DialogsTest, CancelledFolderPickersAnswerFalseAndEmpty) {
  // Both pickers must report a cancel in the same way, and both must accept a null title and a
  // null last argument.
  for (uint32_t version : {10u, 5u}) {
    SetWindowsMajorVersion(version);
    auto run = std::make_shared<FolderRun>();
    run->ok = true;
    {
      DialogThread t([=] { run->ok = BrowseForFolder(run->folder, nullptr, nullptr); });
      HWND dlg = t.WaitForDialog();
      ASSERT_NE(dlg, nullptr) << version;
      PressButton(dlg, IDCANCEL);
      ASSERT_TRUE(t.Finish(20000)) << version;
    }
    EXPECT_FALSE(run->ok) << version;
    EXPECT_EQ(W(run->folder), L"") << version;
  }
}

// ---- The pieces on their own ----

std::vector<std::wstring> BlockTexts(const XByteBuffer& block) {
  // Splits a block of NUL-terminated texts that is closed by an empty one, and fails the calling
  // test if that closing NUL lies outside the block.
  std::vector<std::wstring> v;
  const wchar_t* p = reinterpret_cast<const wchar_t*>(block.data);
  // The block's size is in bytes, while the walk below counts 2-byte wchar_t units.
  size_t units = block.size / 2;
  size_t i = 0;
  // For " " and "*.*" the index goes 0, 2, 6 and stops at the extra NUL in unit 6, so that block
  // needs at least 7 units. The bound is tested first, so p[i] is not read past the end.
  while (i < units && p[i]) {
    std::wstring s(p + i);
    v.push_back(s);
    i += s.size() + 1;
  }
  EXPECT_LT(i, units);  // closed by an extra NUL inside the block
  return v;
}

TEST(DialogPieces, FilterBlocks) {
  XStringList two;
  two.Add(L"Video (*.mp4;*.mkv)\r*.mp4;*.mkv", 3);
  two.Add(L"Audio\r*.wav", 4);
  // With neither an entry nor a list, one blank description with "*.*" is made. Otherwise the
  // list's filters come in their own order, followed by the single entry.
  const struct {
    const wchar_t* entry;
    const XStringList* list;
    std::vector<std::wstring> texts;
  } cases[] = {
      {nullptr, nullptr, {L" ", L"*.*"}},
      {L"DSP Effect Selections (*.dspeffect)\r*.dspeffect",
       nullptr,
       {L"DSP Effect Selections (*.dspeffect)", L"*.dspeffect"}},
      {nullptr, &two, {L"Video (*.mp4;*.mkv)", L"*.mp4;*.mkv", L"Audio", L"*.wav"}},
      {L"All\r*.*", &two, {L"Video (*.mp4;*.mkv)", L"*.mp4;*.mkv", L"Audio", L"*.wav", L"All", L"*.*"}},
  };
  for (const auto& c : cases) {
    XByteBuffer block;
    ASSERT_TRUE(MakeFilterBlock(block, c.entry, c.list));
    EXPECT_EQ(BlockTexts(block), c.texts);
  }
  // The list is only an input: its count and the item data of its first entry must survive the
  // calls.
  EXPECT_EQ(two.GetCount(), 2);
  EXPECT_EQ(two[0]->itemData, 3u);
}

TEST(DialogPieces, OpenDialogResults) {
  auto block = [](std::initializer_list<std::wstring> parts) {
    std::wstring b;
    // Adding the character L'\0' stores a real NUL in the string, because std::wstring keeps its
    // own length. With no parts the block is the single closing NUL.
    for (const auto& p : parts) b += p + L'\0';
    b += L'\0';
    return b;
  };
  // With multi on, several parts mean a folder followed by names: "C:\Videos" and "a.mp4" join to
  // "C:\Videos\a.mp4". One part alone is already a full path, and an empty buffer gives an empty
  // list.
  const struct {
    std::wstring buffer;
    bool multi;
    std::vector<std::wstring> paths;
  } cases[] = {
      {block({L"C:\\Videos", L"a.mp4", L"b.mp4", L"c.mkv"}), true,
       {L"C:\\Videos\\a.mp4", L"C:\\Videos\\b.mp4", L"C:\\Videos\\c.mkv"}},
      // A drive root already ends with its backslash.
      {block({L"D:\\", L"a.mp4", L"b.mp4", L"c.mkv"}), true,
       {L"D:\\a.mp4", L"D:\\b.mp4", L"D:\\c.mkv"}},
      {block({L"C:\\Videos\\one.mp4"}), true, {L"C:\\Videos\\one.mp4"}},
      {block({L"C:\\Videos\\one.mp4"}), false, {L"C:\\Videos\\one.mp4"}},
      {block({}), true, {}},
  };
  for (const auto& c : cases) {
    std::vector<wchar_t> buf(c.buffer.begin(), c.buffer.end());
    // Pads the block with zeros to a fixed size, so the reader must stop at the closing NUL and
    // not at the end of the buffer. The size passed below is in characters, not bytes.
    buf.resize(1000, 0);
    XStringList paths;
    paths.Add(L"left over");
    ReadOpenDialogResult(buf.data(), buf.size(), c.multi, paths);
    EXPECT_EQ(Items(paths), c.paths) << N(c.buffer);
  }
}

TEST(DialogPieces, EffectChainFileNames) {
  const struct {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"C:\\x\\chain", L"C:\\x\\chain.dspeffect"},
      {L"C:\\x\\chain.", L"C:\\x\\chain.dspeffect"},
      {L"C:\\x\\chain.txt", L"C:\\x\\chain.txt"},
      {L"C:\\x.y\\chain", L"C:\\x.y\\chain.dspeffect"},  // a dot in a folder is no extension
      {L"C:\\x\\chain.dspeffect", L"C:\\x\\chain.dspeffect"},
  };
  for (const auto& c : cases) {
    XString p(c.in);
    // Changes the path in place, so the result is read from the same string.
    CompleteDspSelectionsPath(p);
    EXPECT_EQ(W(p), c.out);
  }
}

TEST(DialogPieces, WindowsVersionIsReadOnce) {
  uint32_t v = GetWindowsMajorVersion();
  OSVERSIONINFOW info = {};
  // GetVersionExW fails unless the structure's size is filled in first.
  info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  ASSERT_TRUE(GetVersionExW(&info));
#pragma GCC diagnostic pop
  EXPECT_EQ(v, info.dwMajorVersion);
  EXPECT_GE(v, 6u);
  // A version that was set must be answered as it is, without asking the system again.
  SetWindowsMajorVersion(5);
  EXPECT_EQ(GetWindowsMajorVersion(), 5u);
  // This test has no fixture to restore the version. The one ASSERT comes before the change, so
  // this line is reached whenever the version was altered.
  SetWindowsMajorVersion(v);
}

}  // namespace
