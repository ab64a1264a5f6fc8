// The List & Rename window, run modally on a thread of its own over real
// clips and driven by messages from the test thread: its columns and rows,
// the rows that fill in as the pre-scan examines the files, the check
// marks, renaming with F2, the summary line, the context menu's commands,
// and what OK writes into the records and so into the run's jobs.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "Clicks.h"
#include "CodecDiscovery.h"
#include "CodecSettings.h"
#include "DialogThread.h"
#include "DriveDate.h"
#include "Examine.h"
#include "Formatting.h"
#include "JobBuilder.h"
#include "ListRenameWindow.h"
#include "MenuTestSupport.h"
#include "Registry.h"
#include "SpecialFolders.h"
#include "TestSupport.h"
#include "Waiting.h"
#include "WindowText.h"
#include "list_rename_res.h"

using trvtest::ScratchDir;

namespace {

using trvtest::WaitUntil;

using trvtest::WindowText;

HWND ListOf(HWND dialog) { return GetDlgItem(dialog, IDC_LR_LIST); }

std::wstring Cell(HWND dialog, int row, int column) {
  std::vector<wchar_t> buffer(4096, 0);
  LVITEMW item = {};
  item.iSubItem = column;
  item.pszText = buffer.data();
  item.cchTextMax = (int)buffer.size();
  SendMessageW(ListOf(dialog), LVM_GETITEMTEXTW, row, (LPARAM)&item);
  return buffer.data();
}

int RowCount(HWND dialog) { return (int)SendMessageW(ListOf(dialog), LVM_GETITEMCOUNT, 0, 0); }

bool Checked(HWND dialog, int row) {
  const UINT state =
      (UINT)SendMessageW(ListOf(dialog), LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK);
  return (state >> 12) == 2;
}

void SetChecked(HWND dialog, int row, bool on) {
  LVITEMW item = {};
  item.stateMask = LVIS_STATEIMAGEMASK;
  item.state = INDEXTOSTATEIMAGEMASK(on ? 2 : 1);
  SendMessageW(ListOf(dialog), LVM_SETITEMSTATE, row, (LPARAM)&item);
}

void SelectRow(HWND dialog, int row) {
  LVITEMW item = {};
  item.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
  item.state = LVIS_FOCUSED | LVIS_SELECTED;
  SendMessageW(ListOf(dialog), LVM_SETITEMSTATE, row, (LPARAM)&item);
  SendMessageW(ListOf(dialog), LVM_SETSELECTIONMARK, 0, row);
}

HWND CellEditor(HWND dialog) { return FindWindowExW(ListOf(dialog), nullptr, L"Edit", nullptr); }

// F2 on the row, the text put into the editor, Enter; false when F2 opened
// no editor.
bool RenameRow(HWND dialog, int row, const std::wstring& text) {
  SelectRow(dialog, row);
  SendMessageW(ListOf(dialog), WM_KEYDOWN, VK_F2, 0);
  HWND edit = CellEditor(dialog);
  if (!edit) return false;
  SendMessageW(edit, WM_SETTEXT, 0, (LPARAM)text.c_str());
  SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
  SendMessageW(edit, WM_CHAR, VK_RETURN, 0);
  return true;
}

using trvtest::Click;

// A path as the window shows it (the temporary folder by its name).
std::wstring Shown(const std::wstring& path) { return PathToDisplay(path.c_str(), true).GetText(); }

frmListNRename* FormOf(HWND dialog) {
  return dynamic_cast<frmListNRename*>(XWindow::FromHandle(dialog));
}

// A program folder with ffprobe and the encoder "LrEnc" (to .mp4), and
// clips made for the test.
class ListRename : public ::testing::Test {
 protected:
  ScratchDir dir{L"lrn"};
  XKeyedList<SourceFileRecord> list;
  ListRenameValues values;
  std::unique_ptr<trvtest::DialogThread> thread;
  INT_PTR result = -1;

  void SetUp() override {
    const std::wstring from = trvtest::ToolsDir() + L"ffprobe.exe", to = dir / L"ffprobe.exe";
    ASSERT_TRUE(CreateHardLinkW(to.c_str(), from.c_str(), nullptr) ||
                CopyFileW(from.c_str(), to.c_str(), FALSE));
    CreateDirectoryW((dir / L"encoder").c_str(), nullptr);
    CreateDirectoryW((dir / L"encoder\\LrEnc").c_str(), nullptr);
    trvtest::WriteBytes(dir / L"encoder\\LrEnc\\encoder.txt", "[codec]\r\n.mp4\r\nffmpeg.exe\r\n");
    SetMediaProgramFolder(dir.Path().c_str());
    CreateDirectoryW((dir / L"in").c_str(), nullptr);
    values.encoderName = L"LrEnc";
    values.outputFolder = (dir / L"out").c_str();
    values.namingTemplate = L"[origfilename]";
  }
  void TearDown() override {
    thread.reset();
    SetMediaProgramFolder(nullptr);
  }
  std::wstring AddClip(const wchar_t* name, const wchar_t* title = nullptr) {
    const std::wstring path = dir / (std::wstring(L"in\\") + name);
    std::wstring extra = L"-c:v mjpeg";
    if (title) extra += std::wstring(L" -metadata title=") + title;
    EXPECT_TRUE(trvtest::MakeClip(path, 1.0, extra));
    list.AddNew()->path = path.c_str();
    return path;
  }
  HWND Open() {
    thread.reset(new trvtest::DialogThread([this] {
      frmListNRename window(list, values);
      result = window.ShowModal(nullptr);
    }));
    return thread->WaitForDialog();
  }
  INT_PTR Wait() {
    thread.reset();
    return result;
  }
  // The jobs of a run of LrEnc over the list, with their output paths.
  void BuildJobsOfTheList(RunJobList& jobs) {
    JobRunValues run;
    run.codecName = L"LrEnc";
    run.outputFolder = values.outputFolder;
    run.namingTemplate = values.namingTemplate;
    BuildJobList(list, run, jobs);
    BuildJobDestinations(list, jobs, nullptr);
  }
  // Every row's type and size have been filled in by the timer.
  bool WaitFilled(HWND w) {
    return WaitUntil([&] {
      frmListNRename* form = FormOf(w);
      return form && form->nextRow >= RowCount(w);
    });
  }
};

TEST_F(ListRename, ShowsFourColumnsAndARowPerSourceThatFillsInAsItIsExamined) {
  const std::wstring a = AddClip(L"alpha.avi");
  const std::wstring b = AddClip(L"beta.mkv");
  list.GetAt(1)->skip = 1;
  // Outside every special folder, so that the row starts with its drive.
  values.outputFolder = L"C:\\trvlrn-out";
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(WindowText(w), L"Trevalo Halberon: List & Rename Files");
  EXPECT_TRUE(IsZoomed(w));
  HWND header = (HWND)SendMessageW(ListOf(w), LVM_GETHEADER, 0, 0);
  ASSERT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 4);
  const wchar_t* names[] = {L"Destination File", L"Source File", L"Source Type", L"Source Size"};
  for (int c = 0; c < 4; ++c) {
    wchar_t text[64] = {};
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
    column.pszText = text;
    column.cchTextMax = 64;
    SendMessageW(ListOf(w), LVM_GETCOLUMNW, c, (LPARAM)&column);
    EXPECT_STREQ(text, names[c]);
    EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, c == 3 ? LVCFMT_RIGHT : LVCFMT_LEFT) << c;
    if (c >= 2) EXPECT_EQ(column.cx, 120) << c;
  }
  ASSERT_EQ(RowCount(w), 2);
  EXPECT_EQ(Cell(w, 0, 0), L"C:\\trvlrn-out\\alpha");
  EXPECT_EQ(Cell(w, 1, 0), L"C:\\trvlrn-out\\beta");
  EXPECT_EQ(Cell(w, 0, 1), Shown(dir / L"in\\alpha"));
  EXPECT_EQ(Cell(w, 1, 1), Shown(dir / L"in\\beta"));
  EXPECT_TRUE(Checked(w, 0));
  EXPECT_FALSE(Checked(w, 1));
  const DWORD style = (DWORD)SendMessageW(ListOf(w), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
  EXPECT_EQ(style & 0x4026u, 0x4026u);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(w, IDC_LR_HINT)));
  EXPECT_EQ(WindowText(GetDlgItem(w, IDC_LR_HINT)), L"Select Item && Press F2 to rename");
  // The summary counts the one ticked row and names the output drive's space.
  const std::wstring summary = WindowText(GetDlgItem(w, IDC_LR_SUMMARY));
  EXPECT_EQ(summary.rfind(L"Converting 1 File to LrEnc", 0), 0u) << (const char*)XString(summary.c_str()).GetAnsi();
  EXPECT_NE(summary.find(L"\t\tFree Space: "), std::wstring::npos);
  EXPECT_NE(summary.find(L" on C:\\"), std::wstring::npos);

  ASSERT_TRUE(WaitFilled(w));
  // For a look from outside: TRV_SHOT_HOLD_MS keeps the window up.
  wchar_t hold[32] = {};
  if (GetEnvironmentVariableW(L"TRV_SHOT_HOLD_MS", hold, 32)) Sleep((DWORD)_wtoi(hold));
  for (int row = 0; row < 2; ++row) {
    EXPECT_FALSE(Cell(w, row, 2).empty()) << row;
    EXPECT_NE(Cell(w, row, 3).find(L"KB"), std::wstring::npos) << row;
  }
  EXPECT_EQ(Cell(w, 0, 3), std::wstring(FormatByteSize((int64_t)list.GetAt(0)->fileSize, 1).GetText()));
  Click(w, IDC_LR_CANCEL);
  EXPECT_EQ(Wait(), 0);
  EXPECT_EQ(list.GetAt(0)->skip, 0u);
  EXPECT_EQ(list.GetAt(1)->skip, 1u);
}

// A listed file that is not there is marked so, not shown as an empty file;
// an empty file that is there still shows its size.
TEST_F(ListRename, AMissingSourceIsMarkedNotFound) {
  AddClip(L"real.avi");
  list.AddNew()->path = (dir / L"in\\gone.avi").c_str();
  const std::wstring empty = dir / L"in\\empty.avi";
  ASSERT_TRUE(trvtest::WriteBytes(empty, ""));
  list.AddNew()->path = empty.c_str();
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(WaitFilled(w));
  EXPECT_NE(Cell(w, 0, 3).find(L"KB"), std::wstring::npos);
  EXPECT_EQ(Cell(w, 1, 3), L"File Not Found");
  EXPECT_EQ(Cell(w, 2, 3), std::wstring(FormatByteSize(0, 1).GetText()));
  Click(w, IDC_LR_CANCEL);
  EXPECT_EQ(Wait(), 0);
}

// A template of tags: a row's destination stays empty until its file has
// been examined with ffprobe, and is then named from the file's tags.
TEST_F(ListRename, TagTemplateRowsWaitForTheExaminationAndFillRowByRow) {
  values.namingTemplate = L"[title]";
  // Enough files that the last ones are surely still waiting for ffprobe
  // when the test first looks.
  const wchar_t* titles[] = {L"First", L"Second", L"Third", L"Fourth", L"Fifth", L"Sixth"};
  for (int i = 0; i < 6; ++i)
    AddClip((L"clip" + std::to_wstring(i) + L".avi").c_str(), titles[i]);
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(RowCount(w), 6);
  // Sampled while it fills: a named row has its type, and a typed row has
  // every row above it typed. The timer fills a row's type before its name
  // and the rows top down, and may run between two reads, so each sample
  // reads names before types and the rows bottom up: a fill between two
  // reads can then only make a later read see more, never break the rules.
  bool sawEmpty = false;
  ASSERT_TRUE(WaitUntil([&] {
    bool allNamed = true, belowTyped = false;
    for (int row = 5; row >= 0; --row) {
      const bool named = !Cell(w, row, 0).empty();
      const bool typed = !Cell(w, row, 2).empty();
      if (!named) sawEmpty = true;
      if (named) EXPECT_TRUE(typed) << "row " << row << " was named before it was examined";
      if (belowTyped) EXPECT_TRUE(typed) << "row " << row << " filled after a row below it";
      belowTyped = belowTyped || typed;
      allNamed = allNamed && named;
    }
    return allNamed;
  }));
  EXPECT_TRUE(sawEmpty);
  for (int row = 0; row < 6; ++row)
    EXPECT_EQ(Cell(w, row, 0), Shown(dir / (L"out\\" + std::wstring(titles[row])))) << row;
  Click(w, IDC_LR_OK);
  EXPECT_EQ(Wait(), 1);
  // Names equal to the computed ones are no fixed destinations.
  for (int64_t i = 0; i < 6; ++i) EXPECT_TRUE(list.GetAt(i)->destination.IsEmpty()) << i;
  EXPECT_EQ(ReadScanLevel(*list.GetAt(5)), 2);
}

// Unticked rows are left out of the run; a row renamed with F2 is that
// job's destination; a rename back to the computed name takes it back.
TEST_F(ListRename, OkWritesChecksAndRenamesThatTheJobsFollow) {
  AddClip(L"keep.avi");
  AddClip(L"drop.avi");
  AddClip(L"rename.avi");
  AddClip(L"back.avi");
  AddClip(L"blank.avi");
  list.GetAt(3)->destination = (dir / L"elsewhere\\earlier").c_str();
  list.GetAt(4)->destination = (dir / L"fixed\\blank").c_str();
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(RowCount(w), 5);
  EXPECT_EQ(Cell(w, 3, 0), dir / L"elsewhere\\earlier");
  SetChecked(w, 1, false);
  ASSERT_TRUE(RenameRow(w, 2, Shown(dir / L"renamed\\chosen")));
  ASSERT_TRUE(RenameRow(w, 3, Shown(dir / L"out\\back")));
  // Emptying a cell leaves the record's destination as it was.
  ASSERT_TRUE(RenameRow(w, 4, L""));
  Click(w, IDC_LR_OK);
  EXPECT_EQ(Wait(), 1);
  EXPECT_EQ(list.GetAt(0)->skip, 0u);
  EXPECT_EQ(list.GetAt(1)->skip, 1u);
  EXPECT_STREQ(list.GetAt(0)->destination.GetText(), L"");
  EXPECT_EQ(std::wstring(list.GetAt(2)->destination.GetText()), Shown(dir / L"renamed\\chosen"));
  EXPECT_STREQ(list.GetAt(3)->destination.GetText(), L"") << "the rename back was not taken";
  EXPECT_STREQ(list.GetAt(4)->destination.GetText(), (dir / L"fixed\\blank").c_str());

  RunJobList jobs;
  BuildJobsOfTheList(jobs);
  ASSERT_EQ(jobs.GetCount(), 4);
  EXPECT_STREQ(jobs.GetAt(0)->destination.GetText(), (dir / L"out\\keep.mp4").c_str());
  EXPECT_STREQ(jobs.GetAt(1)->destination.GetText(), (dir / L"renamed\\chosen.mp4").c_str());
  EXPECT_STREQ(jobs.GetAt(2)->destination.GetText(), (dir / L"out\\back.mp4").c_str());
  EXPECT_STREQ(jobs.GetAt(3)->destination.GetText(), (dir / L"fixed\\blank.mp4").c_str());
}

// A Destination File typed without a drive goes into the folder the row's
// own name would have gone to; a full path stays as it is typed. What OK
// stores is what the jobs are named.
TEST_F(ListRename, TypedNamesWithoutADriveStayInTheRowsOutputFolder) {
  struct Case {
    const wchar_t* clip;
    std::wstring typed;
    std::wstring stored;  // the record's destination after OK
    std::wstring output;  // the job's output path
  };
  const std::wstring out = dir / L"out\\";
  const Case cases[] = {
      {L"bare.avi", L"JustAName", Shown(out + L"JustAName"), out + L"JustAName.mp4"},
      {L"deeper.avi", L"sub\\Deeper", Shown(out + L"sub\\Deeper"), out + L"sub\\Deeper.mp4"},
      {L"same.avi", L"same", L"", out + L"same.mp4"},
      {L"full.avi", Shown(dir / L"elsewhere\\full"), Shown(dir / L"elsewhere\\full"),
       dir / L"elsewhere\\full.mp4"},
      {L"share.avi", L"\\\\server\\share\\clip", L"\\\\server\\share\\clip",
       L"\\\\server\\share\\clip.mp4"},
  };
  for (const Case& c : cases) AddClip(c.clip);
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  int row = 0;
  for (const Case& c : cases) ASSERT_TRUE(RenameRow(w, row++, c.typed));
  Click(w, IDC_LR_OK);
  EXPECT_EQ(Wait(), 1);

  RunJobList jobs;
  BuildJobsOfTheList(jobs);
  ASSERT_EQ(jobs.GetCount(), (int64_t)(sizeof cases / sizeof cases[0]));
  for (int64_t i = 0; i < jobs.GetCount(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << (const char*)XString(c.typed.c_str()).GetAnsi());
    EXPECT_EQ(std::wstring(list.GetAt(i)->destination.GetText()), c.stored);
    EXPECT_EQ(std::wstring(jobs.GetAt(i)->destination.GetText()), c.output);
  }
}

// A typed text that leans on the current drive or folder is refused with a
// message: the window stays open and no record changes until a name that
// can be placed is typed.
TEST_F(ListRename, TypedTextsOnTheCurrentDriveOrFolderAreRefused) {
  AddClip(L"a.avi");
  AddClip(L"b.avi");
  list.GetAt(0)->destination = (dir / L"earlier\\a").c_str();
  list.GetAt(1)->skip = 1;
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(RenameRow(w, 1, L"kept"));
  for (const wchar_t* typed : {L"\\rooted", L"C:onTheDrive", L"/rooted"}) {
    SCOPED_TRACE(testing::Message() << (const char*)XString(typed).GetAnsi());
    ASSERT_TRUE(RenameRow(w, 0, typed));
    SetChecked(w, 1, true);
    // Posted: the message box holds the window's thread.
    PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDC_LR_OK, BN_CLICKED), (LPARAM)GetDlgItem(w, IDC_LR_OK));
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (box = FindWindowW(L"#32770", L"Trevalo Halberon")) != nullptr; },
                          20000));
    wchar_t text[512] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 512);
    EXPECT_NE(std::wstring(text).find(std::wstring(L"\"") + typed + L"\" is not a full path"),
              std::wstring::npos)
        << (const char*)XString(text).GetAnsi();
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 20000));
    EXPECT_TRUE(IsWindow(w));
    EXPECT_EQ(std::wstring(list.GetAt(0)->destination.GetText()), dir / L"earlier\\a");
    EXPECT_EQ(list.GetAt(1)->skip, 1u);
    EXPECT_STREQ(list.GetAt(1)->destination.GetText(), L"");
  }
  ASSERT_TRUE(RenameRow(w, 0, L"placed"));
  Click(w, IDC_LR_OK);
  EXPECT_EQ(Wait(), 1);
  EXPECT_EQ(std::wstring(list.GetAt(0)->destination.GetText()), Shown(dir / L"out\\placed"));
  EXPECT_EQ(std::wstring(list.GetAt(1)->destination.GetText()), Shown(dir / L"out\\kept"));
  EXPECT_EQ(list.GetAt(1)->skip, 0u);
}

TEST_F(ListRename, SummaryCountsTheTickedRows) {
  EXPECT_STREQ(frmListNRename::SummaryText(0, XString(L"E"), XString()).GetText(),
               L"Converting 0 Files to E");
  EXPECT_STREQ(frmListNRename::SummaryText(1, XString(L"E"), XString(L"\t\tFree")).GetText(),
               L"Converting 1 File to E\t\tFree");
  EXPECT_STREQ(frmListNRename::SummaryText(12, XString(L"E"), XString()).GetText(),
               L"Converting 12 Files to E");
  AddClip(L"a.avi");
  AddClip(L"b.avi");
  AddClip(L"c.avi");
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  auto summary = [&] { return WindowText(GetDlgItem(w, IDC_LR_SUMMARY)); };
  EXPECT_EQ(summary().rfind(L"Converting 3 Files to LrEnc", 0), 0u);
  SendMessageW(w, WM_COMMAND, IDM_LR_UNCHECKALL, 0);
  for (int row = 0; row < 3; ++row) EXPECT_FALSE(Checked(w, row));
  EXPECT_EQ(summary().rfind(L"Converting 0 Files to LrEnc", 0), 0u);
  SetChecked(w, 1, true);
  EXPECT_EQ(summary().rfind(L"Converting 1 File to LrEnc", 0), 0u);
  SendMessageW(w, WM_COMMAND, IDM_LR_CHECKALL, 0);
  for (int row = 0; row < 3; ++row) EXPECT_TRUE(Checked(w, row));
  EXPECT_EQ(summary().rfind(L"Converting 3 Files to LrEnc", 0), 0u);
  Click(w, IDC_LR_CANCEL);
  EXPECT_EQ(Wait(), 0);
}

// "Give All Unique Filenames" appends one suffix to every row that has a
// name, hand-edited ones included; a row still waiting for its name stays
// empty, and OK stores nothing for it.
TEST_F(ListRename, UniqueNamesAppendTheSuffixOnlyToNamedRows) {
  AddClip(L"a.avi");
  AddClip(L"b.avi");
  AddClip(L"c.avi");
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(WaitFilled(w));
  ASSERT_TRUE(RenameRow(w, 0, Shown(dir / L"out\\typed")));
  // Row 2 as a row still waiting for its name shows it.
  LVITEMW empty = {};
  empty.iSubItem = 0;
  empty.pszText = const_cast<wchar_t*>(L"");
  SendMessageW(ListOf(w), LVM_SETITEMTEXTW, 2, (LPARAM)&empty);
  SYSTEMTIME before;
  GetLocalTime(&before);
  SendMessageW(w, WM_COMMAND, IDM_LR_UNIQUENAMES, 0);
  const std::wstring first = Cell(w, 0, 0), second = Cell(w, 1, 0);
  const std::wstring prefix0 = Shown(dir / L"out\\typed"), prefix1 = Shown(dir / L"out\\b");
  ASSERT_EQ(first.rfind(prefix0, 0), 0u);
  ASSERT_EQ(second.rfind(prefix1, 0), 0u);
  const std::wstring suffix = first.substr(prefix0.size());
  EXPECT_EQ(second.substr(prefix1.size()), suffix) << "the rows got different suffixes";
  EXPECT_EQ(suffix.rfind(L" - " + std::wstring(FormatShortDate(before).GetText()) + L" ", 0), 0u);
  EXPECT_EQ(Cell(w, 2, 0), L"");
  EXPECT_EQ(Cell(w, 1, 0), prefix1 + suffix);
  Click(w, IDC_LR_OK);
  EXPECT_EQ(Wait(), 1);
  EXPECT_EQ(std::wstring(list.GetAt(0)->destination.GetText()), prefix0 + suffix);
  EXPECT_EQ(std::wstring(list.GetAt(1)->destination.GetText()), prefix1 + suffix);
  EXPECT_STREQ(list.GetAt(2)->destination.GetText(), L"") << "the bare suffix became a destination";
}

TEST_F(ListRename, ContextMenuHoldsItsThreeCommands) {
  AddClip(L"a.avi");
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  HWND list = ListOf(w);
  RECT r;
  GetWindowRect(list, &r);
  SetForegroundWindow(w);
  SetCursorPos(r.left + 60, r.top + 40);
  PostMessageW(list, WM_CONTEXTMENU, (WPARAM)list, MAKELPARAM(r.left + 60, r.top + 40));
  HWND popup = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (popup = trvtest::ShownPopupMenu()) != nullptr; }, 10000));
  Sleep(200);
  HMENU menu = (HMENU)SendMessageW(popup, MN_GETHMENU, 0, 0);
  frmListNRename* form = FormOf(w);
  const trvtest::SeenMenuItems seen =
      trvtest::ReadMenuItems(menu, form ? &form->contextMenu : nullptr);
  EXPECT_EQ(seen.ids, (std::vector<UINT>{IDM_LR_CHECKALL, IDM_LR_UNCHECKALL, 0, IDM_LR_UNIQUENAMES}));
  ASSERT_EQ(seen.texts.size(), 4u);
  EXPECT_EQ(seen.texts[0], L"Check All");
  EXPECT_EQ(seen.texts[1], L"Uncheck All");
  EXPECT_EQ(seen.texts[3], L"Give All Unique Filenames (Append Time & Date)");
  EXPECT_EQ(seen.notOwnerDrawn, 0);
  EXPECT_EQ(seen.iconElements, (std::vector<int64_t>{2, 2, 0}));
  // Down twice reaches "Uncheck All"; Enter runs it.
  PostMessageW(w, WM_KEYDOWN, VK_DOWN, 0);
  Sleep(100);
  PostMessageW(w, WM_KEYDOWN, VK_DOWN, 0);
  Sleep(100);
  PostMessageW(w, WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(WaitUntil([&] { return !Checked(w, 0); }, 10000));
  Click(w, IDC_LR_CANCEL);
  EXPECT_EQ(Wait(), 0);
}

// An encoder that names no output: every row reads "< name >", F2 renames
// nothing and the hint is hidden.
TEST_F(ListRename, AnEncoderWithoutOutputShowsItsNameAndAllowsNoRename) {
  values.encoderName = L"NoSuchEnc";
  AddClip(L"a.avi");
  AddClip(L"b.avi");
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Cell(w, 0, 0), L"< NoSuchEnc >");
  EXPECT_EQ(Cell(w, 1, 0), L"< NoSuchEnc >");
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(w, IDC_LR_HINT)));
  EXPECT_EQ(GetWindowLongW(ListOf(w), GWL_STYLE) & LVS_EDITLABELS, 0);
  EXPECT_FALSE(RenameRow(w, 0, L"C:\\x"));
  Click(w, IDC_LR_OK);
  EXPECT_EQ(Wait(), 1);
  EXPECT_STREQ(list.GetAt(0)->destination.GetText(), L"");
}

TEST(ListRenameLayout, ColumnWidthsShareTheRestOfTheList) {
  int widths[4];
  frmListNRename::ColumnWidths(1260, widths);
  EXPECT_EQ(widths[0], 625);  // half 500, x 100 / 80
  EXPECT_EQ(widths[1], 375);
  EXPECT_EQ(widths[2], 120);
  EXPECT_EQ(widths[3], 120);
  frmListNRename::ColumnWidths(300, widths);  // half at least 200
  EXPECT_EQ(widths[0], 250);
  EXPECT_EQ(widths[1], 150);
}

}  // namespace
