// The errors and information window: what it shows for the collected lists,
// the copied text read back from the real clipboard, "Re-Convert Failed" with
// a recording starter, and the end-of-run rule of "Wkv-NoDisplayError".
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ConversionWindow.h"
#include "ErrorsInfoWindow.h"
#include "Finishing.h"
#include "MessagePump.h"
#include "OptionString.h"
#include "Registry.h"
#include "MenuTestSupport.h"
#include "TestSupport.h"
#include "WindowText.h"
#include "errors_info_res.h"
#include "overwrite_res.h"

namespace {

const wchar_t kTestRoot[] = L"Software\\Morvane\\TrevaloVideoTest-errinfo";

class ErrorsInfoTest : public ::testing::Test {
 protected:
  XString savedRoot;
  void SetUp() override {
    savedRoot = GetRegistryRootPath();
    SetRegistryRoot(HKEY_CURRENT_USER, kTestRoot);
  }
  void TearDown() override {
    ClearSettings();
    SetRegistryRoot(HKEY_CURRENT_USER, savedRoot.GetText());
  }
  static void ClearSettings() {
    DeleteKeyTree(HKEY_CURRENT_USER, L"Software\\Morvane", L"TrevaloVideoTest-errinfo");
  }
};

void AddResult(ConversionResultList& list, const wchar_t* source, const wchar_t* destination,
               std::vector<const wchar_t*> lines) {
  ConversionResult* r = list.AddNew();
  r->encoderName = L"TestEncoder";
  r->sourcePath = source;
  r->destinationPath = destination;
  for (const wchar_t* l : lines) r->lines.Add(l);
}

using trvtest::WindowText;

HTREEITEM NextItem(HWND tree, HTREEITEM item, UINT how) {
  return (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, how, (LPARAM)item);
}

// Read with room to spare, so that a long line would show whole here.
std::wstring ItemText(HWND tree, HTREEITEM item) {
  std::vector<wchar_t> buf(1 << 16, 0);
  TVITEMW tv = {};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = buf.data();
  tv.cchTextMax = (int)buf.size();
  SendMessageW(tree, TVM_GETITEMW, 0, (LPARAM)&tv);
  return tv.pszText ? tv.pszText : L"";
}

std::vector<std::wstring> RootTexts(HWND tree) {
  std::vector<std::wstring> out;
  for (HTREEITEM i = NextItem(tree, nullptr, TVGN_ROOT); i; i = NextItem(tree, i, TVGN_NEXT))
    out.push_back(ItemText(tree, i));
  return out;
}

std::vector<std::wstring> ChildTexts(HWND tree, HTREEITEM root) {
  std::vector<std::wstring> out;
  for (HTREEITEM i = NextItem(tree, root, TVGN_CHILD); i; i = NextItem(tree, i, TVGN_NEXT))
    out.push_back(ItemText(tree, i));
  return out;
}

std::wstring ReadClipboard() {
  std::wstring out;
  if (!OpenClipboard(nullptr)) return L"<no clipboard>";
  HANDLE h = GetClipboardData(CF_UNICODETEXT);
  if (h) {
    const wchar_t* p = static_cast<const wchar_t*>(GlobalLock(h));
    if (p) out = p;
    GlobalUnlock(h);
  }
  CloseClipboard();
  return out;
}

using trvtest::Pump;

// Puts the cursor there and waits until the system reports it there: a move
// still queued from an earlier window could otherwise put it back.
void MoveCursorTo(POINT screen) {
  for (int i = 0; i < 50; ++i) {
    SetCursorPos(screen.x, screen.y);
    Pump();
    Sleep(20);
    POINT now;
    GetCursorPos(&now);
    if (now.x == screen.x && now.y == screen.y) return;
  }
}

// The menu key typed on the keyboard, to the focused window. (Shift+F10
// asks the same on the system; the test platform's default handling knows
// only the menu key, so the request it makes is sent as such too.)
void PressMenuKey() {
  INPUT keys[2] = {};
  for (int i = 0; i < 2; ++i) {
    keys[i].type = INPUT_KEYBOARD;
    keys[i].ki.wVk = VK_APPS;
    keys[i].ki.wScan = (WORD)MapVirtualKeyW(VK_APPS, 0);
    keys[i].ki.dwFlags = i == 1 ? KEYEVENTF_KEYUP : 0;
  }
  SendInput(2, keys, sizeof(INPUT));
  Pump();
}

// Records the command line instead of starting a program.
class RecordingStarter : public ProgramStarter {
 public:
  std::vector<std::wstring> started;
  bool succeed = true;
  bool Start(const wchar_t* commandLine) override {
    started.push_back(commandLine);
    return succeed;
  }
};

std::wstring Title() { return std::wstring(GetProductTitle().GetText()) + L": Conversion "; }

TEST_F(ErrorsInfoTest, ErrorsOnlyShowTheErrorTreeWithoutTabs) {
  ConversionResultList errors, info;
  AddResult(errors, L"C:\\in\\a.avi", L"D:\\out\\a.mp4", {L"first line", L"second line"});
  AddResult(errors, L"C:\\in\\nolines.avi", L"D:\\out\\nolines.mp4", {});
  AddResult(errors, L"C:\\in\\b.avi", L"D:\\out\\b.mp4", {L"only line"});
  frmErrorsInfo window;
  ASSERT_EQ(window.Show(&errors, &info, false, nullptr, false), 1);
  Pump();
  EXPECT_EQ(WindowText(window.hwnd), Title() + L"Errors");
  EXPECT_FALSE(IsWindowVisible(window.GetDlgItem(IDC_EI_TABS)));
  EXPECT_FALSE(IsWindowVisible(window.GetDlgItem(IDC_EI_RECONVERT)));
  EXPECT_EQ(WindowText(window.GetDlgItem(IDC_EI_COPY)), L"Copy Errors to Clipboard");
  std::vector<std::wstring> roots = RootTexts(window.GetDlgItem(IDC_EI_TREE));
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0],
            L"Error converting to TestEncoder, 'C:\\in\\a.avi' to 'D:\\out\\a.mp4'");
  EXPECT_EQ(roots[1], L"Error converting to TestEncoder, 'C:\\in\\b.avi' to 'D:\\out\\b.mp4'");
  window.Destroy();
}

// The modeless window (from the Options menu during a run) is destroyed when
// it closes, whichever way: no hidden window stays behind, and the next
// showing makes a fresh one.
TEST_F(ErrorsInfoTest, ClosedModelessWindowIsDestroyedAndShowsAgain) {
  ConversionResultList errors, info;
  AddResult(errors, L"C:\\in\\a.avi", L"D:\\out\\a.mp4", {L"first line"});
  frmErrorsInfo window;
  const struct {
    const char* name;
    UINT message;
    WPARAM wParam;
  } closes[] = {{"close box", WM_CLOSE, 0},
                {"Esc", WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED)},
                {"Enter", WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED)}};
  for (const auto& c : closes) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(window.Show(&errors, &info, false, nullptr, false), 1);
    Pump();
    HWND shown = window.hwnd;
    ASSERT_TRUE(IsWindow(shown));
    EXPECT_TRUE(IsWindowVisible(shown));
    SendMessageW(shown, c.message, c.wParam, 0);
    Pump();
    EXPECT_FALSE(IsWindow(shown));
    EXPECT_EQ(window.hwnd, nullptr);
  }
  // Shown once more after the last close: a live window with its tree.
  ASSERT_EQ(window.Show(&errors, &info, false, nullptr, false), 1);
  Pump();
  EXPECT_TRUE(IsWindowVisible(window.hwnd));
  EXPECT_EQ(RootTexts(window.GetDlgItem(IDC_EI_TREE)).size(), 1u);
  window.Destroy();
}

TEST_F(ErrorsInfoTest, BothKindsShowTabsAndTheInformationTabRefills) {
  ConversionResultList errors, info;
  AddResult(errors, L"C:\\a.avi", L"D:\\a.mp4", {L"bad"});
  AddResult(info, L"C:\\b.avi", L"D:\\b.mp4", {L"note"});
  frmErrorsInfo window;
  ASSERT_EQ(window.Show(&errors, &info, false, nullptr, false), 1);
  Pump();
  EXPECT_EQ(WindowText(window.hwnd), Title() + L"Errors & Information");
  HWND tabs = window.GetDlgItem(IDC_EI_TABS);
  EXPECT_TRUE(IsWindowVisible(tabs));
  ASSERT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 2);
  wchar_t buf[100] = {};
  TCITEMW item = {};
  item.mask = TCIF_TEXT;
  item.pszText = buf;
  item.cchTextMax = 100;
  SendMessageW(tabs, TCM_GETITEMW, 1, (LPARAM)&item);
  EXPECT_EQ(std::wstring(buf), L"Information");
  // The user picks the second tab.
  SendMessageW(tabs, TCM_SETCURSEL, 1, 0);
  NMHDR change = {tabs, (UINT_PTR)IDC_EI_TABS, (UINT)TCN_SELCHANGE};
  SendMessageW(window.hwnd, WM_NOTIFY, IDC_EI_TABS, (LPARAM)&change);
  EXPECT_EQ(WindowText(window.GetDlgItem(IDC_EI_COPY)), L"Copy Info to Clipboard");
  std::vector<std::wstring> roots = RootTexts(window.GetDlgItem(IDC_EI_TREE));
  ASSERT_EQ(roots.size(), 1u);
  EXPECT_EQ(roots[0], L"Information converting to TestEncoder, 'C:\\b.avi' to 'D:\\b.mp4'");
  // Shown again as its owner is restored: the chosen tab and its tree stay.
  SendMessageW(window.hwnd, WM_SHOWWINDOW, TRUE, SW_PARENTOPENING);
  EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(RootTexts(window.GetDlgItem(IDC_EI_TREE)), roots);
  window.Destroy();
}

TEST_F(ErrorsInfoTest, InformationOnlyShowsTheInformationTree) {
  ConversionResultList errors, info;
  AddResult(info, L"C:\\b.avi", L"D:\\b.mp4", {L"note"});
  frmErrorsInfo window;
  ASSERT_EQ(window.Show(&errors, &info, true, nullptr, false), 1);
  Pump();
  EXPECT_EQ(WindowText(window.hwnd), Title() + L"Information");
  EXPECT_FALSE(IsWindowVisible(window.GetDlgItem(IDC_EI_TABS)));
  EXPECT_FALSE(IsWindowVisible(window.GetDlgItem(IDC_EI_RECONVERT)));
  EXPECT_EQ(WindowText(window.GetDlgItem(IDC_EI_COPY)), L"Copy Info to Clipboard");
  EXPECT_EQ(RootTexts(window.GetDlgItem(IDC_EI_TREE)).size(), 1u);
  window.Destroy();
}

TEST_F(ErrorsInfoTest, CopiedTextIsExact) {
  ConversionResultList errors, info;
  AddResult(errors, L"C:\\in\\a.avi", L"D:\\out\\a.mp4", {L"first line", L"second line"});
  AddResult(errors, L"C:\\in\\skip.avi", L"D:\\out\\skip.mp4", {});
  AddResult(errors, L"C:\\in\\b.avi", L"D:\\out\\b.mp4", {L"only line"});
  frmErrorsInfo window;
  ASSERT_EQ(window.Show(&errors, &info, false, nullptr, false), 1);
  Pump();
  CopyTextToClipboard(false, L"stale", 12);
  SendMessageW(window.GetDlgItem(IDC_EI_COPY), BM_CLICK, 0, 0);
  Pump();
  const std::wstring expected =
      L"Error converting to TestEncoder, 'C:\\in\\a.avi' to 'D:\\out\\a.mp4'\r\n"
      L"   first line\r\n"
      L"   second line\r\n"
      L"   \r\n"
      L"Error converting to TestEncoder, 'C:\\in\\b.avi' to 'D:\\out\\b.mp4'\r\n"
      L"   only line\r\n"
      L"   ";
  EXPECT_EQ(ReadClipboard(), expected);
  window.Destroy();
}

// A message line longer than any fixed buffer stays whole in the tree and
// in the copied text.
TEST_F(ErrorsInfoTest, LongMessageLineIsShownAndCopiedWhole) {
  std::wstring longLine;
  for (int i = 0; longLine.size() < 2500; ++i) longLine += L"frame " + std::to_wstring(i) + L"; ";
  longLine += L"end";
  ConversionResultList errors, info;
  AddResult(errors, L"C:\\in\\a.avi", L"D:\\out\\a.mp4", {longLine.c_str(), L"after"});
  frmErrorsInfo window;
  ASSERT_EQ(window.Show(&errors, &info, false, nullptr, false), 1);
  Pump();
  HWND tree = window.GetDlgItem(IDC_EI_TREE);
  const std::vector<std::wstring> lines = {longLine, L"after", L""};
  EXPECT_EQ(ChildTexts(tree, NextItem(tree, nullptr, TVGN_ROOT)), lines);
  CopyTextToClipboard(false, L"stale", 12);
  SendMessageW(window.GetDlgItem(IDC_EI_COPY), BM_CLICK, 0, 0);
  Pump();
  EXPECT_EQ(ReadClipboard(),
            L"Error converting to TestEncoder, 'C:\\in\\a.avi' to 'D:\\out\\a.mp4'\r\n   " +
                longLine + L"\r\n   after\r\n   ");
  window.Destroy();
}

// The user switches the lists with the tabs, by mouse and by keyboard.
TEST_F(ErrorsInfoTest, TabsSwitchTheListByClickAndByKeyboard) {
  ConversionResultList errors, info;
  AddResult(errors, L"C:\\a.avi", L"D:\\a.mp4", {L"bad"});
  AddResult(info, L"C:\\b.avi", L"D:\\b.mp4", {L"note"});
  frmErrorsInfo window;
  ASSERT_EQ(window.Show(&errors, &info, false, nullptr, false), 1);
  Pump();
  HWND tabs = window.GetDlgItem(IDC_EI_TABS);
  HWND tree = window.GetDlgItem(IDC_EI_TREE);
  const std::vector<std::wstring> errorRoots = {
      L"Error converting to TestEncoder, 'C:\\a.avi' to 'D:\\a.mp4'"};
  const std::vector<std::wstring> infoRoots = {
      L"Information converting to TestEncoder, 'C:\\b.avi' to 'D:\\b.mp4'"};
  auto expectShown = [&](int tab, const std::vector<std::wstring>& roots, const wchar_t* copy) {
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), tab);
    EXPECT_EQ(RootTexts(tree), roots);
    EXPECT_EQ(WindowText(window.GetDlgItem(IDC_EI_COPY)), copy);
    EXPECT_TRUE(IsWindowVisible(tree));
  };
  expectShown(0, errorRoots, L"Copy Errors to Clipboard");

  // A click on the "Information" tab.
  SetForegroundWindow(window.hwnd);
  RECT r = {};
  ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMRECT, 1, (LPARAM)&r));
  POINT at = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  POINT screen = at;
  ClientToScreen(tabs, &screen);
  MoveCursorTo(screen);
  PostMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  PostMessageW(tabs, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  Pump();
  expectShown(1, infoRoots, L"Copy Info to Clipboard");

  // The arrow keys on the focused tab control.
  SetFocus(tabs);
  const struct {
    WPARAM key;
    int tab;
    const std::vector<std::wstring>& roots;
    const wchar_t* copy;
  } keys[] = {{VK_LEFT, 0, errorRoots, L"Copy Errors to Clipboard"},
              {VK_RIGHT, 1, infoRoots, L"Copy Info to Clipboard"}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.tab);
    PostMessageW(tabs, WM_KEYDOWN, k.key, 1);
    PostMessageW(tabs, WM_KEYUP, k.key, 1 | 0xC0000000u);
    Pump();
    expectShown(k.tab, k.roots, k.copy);
  }
  window.Destroy();
}

std::vector<uint8_t> ReadBytes(const std::wstring& path) {
  std::vector<uint8_t> out;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return out;
  uint8_t buf[4096];
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n) out.insert(out.end(), buf, buf + n);
  CloseHandle(h);
  return out;
}

// The list file's path out of the recorded command line.
std::wstring ListPathOf(const std::wstring& command) {
  const std::wstring key = L" -list_to_conv=\"";
  size_t at = command.find(key);
  if (at == std::wstring::npos) return L"";
  std::wstring rest = command.substr(at + key.size());
  return rest.substr(0, rest.size() - 1);
}

TEST_F(ErrorsInfoTest, ReconvertFailedWritesTheListAndStartsTheProgram) {
  ConversionResultList errors, info;
  AddResult(errors, L"C:\\in\\a.avi", L"D:\\out\\a.mp4", {L"bad"});
  AddResult(errors, L"C:\\in\\no lines \u00e9.avi", L"D:\\out\\n.mp4", {});
  frmErrorsInfo window;
  RecordingStarter starter;
  window.starter = &starter;
  ASSERT_EQ(window.Show(&errors, &info, true, nullptr, false), 1);
  Pump();
  HWND button = window.GetDlgItem(IDC_EI_RECONVERT);
  EXPECT_TRUE(IsWindowVisible(button));
  SendMessageW(button, BM_CLICK, 0, 0);
  Pump();
  EXPECT_FALSE(IsWindowVisible(window.hwnd));  // closed as with OK
  ASSERT_EQ(starter.started.size(), 1u);
  XString folder;
  GetProgramFolder(folder);
  const std::wstring command = starter.started[0];
  const std::wstring program = L"\"" + std::wstring(folder.GetText()) + L"Halberon.exe\"";
  ASSERT_EQ(command.compare(0, program.size(), program), 0) << command;
  std::wstring listPath = ListPathOf(command);
  ASSERT_FALSE(listPath.empty()) << command;
  EXPECT_EQ(command, program + L" -list_to_conv=\"" + listPath + L"\"");
  std::wstring name = listPath.substr(listPath.rfind(L'\\') + 1);
  EXPECT_EQ(name.compare(0, 3, L"TrS"), 0) << name;
  // UTF-16LE paths, each followed by CR LF, the entry without lines too.
  const std::wstring text = L"C:\\in\\a.avi\r\nC:\\in\\no lines \u00e9.avi\r\n";
  std::vector<uint8_t> expected;
  for (wchar_t c : text) {
    expected.push_back((uint8_t)(c & 0xFF));
    expected.push_back((uint8_t)(c >> 8));
  }
  EXPECT_EQ(ReadBytes(listPath), expected);
  DeleteFileW(listPath.c_str());
  window.Destroy();
}

TEST_F(ErrorsInfoTest, ReconvertThatCannotStartDeletesTheList) {
  ConversionResultList errors, info;
  AddResult(errors, L"C:\\in\\a.avi", L"D:\\out\\a.mp4", {L"bad"});
  frmErrorsInfo window;
  RecordingStarter starter;
  starter.succeed = false;
  window.starter = &starter;
  ASSERT_EQ(window.Show(&errors, &info, true, nullptr, false), 1);
  Pump();
  SendMessageW(window.GetDlgItem(IDC_EI_RECONVERT), BM_CLICK, 0, 0);
  Pump();
  ASSERT_EQ(starter.started.size(), 1u);
  std::wstring listPath = ListPathOf(starter.started[0]);
  ASSERT_FALSE(listPath.empty());
  EXPECT_EQ(GetFileAttributesW(listPath.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(IsWindowVisible(window.hwnd));
  window.Destroy();
}

// The end of a run, modal on a thread of its own as the conversion window
// would run it; returns whether a window appeared.
struct EndOfRun {
  std::atomic<int> shown{-1};
  std::thread thread;
  EndOfRun(frmErrorsInfo& w, ConversionResultList& e, ConversionResultList& i) {
    // As the conversion window ends: the unwanted records dropped, the
    // window modal when any is left.
    thread = std::thread([&, this] {
      DropUnwantedResults(e, i);
      const bool any = e.GetCount() > 0 || i.GetCount() > 0;
      if (any) w.Show(&e, &i, true, nullptr, true);
      shown = any ? 1 : 0;
    });
  }
  // A visible dialog with the title, or with ": Conversion " in its title
  // when the title is empty.
  static HWND FindShown(const std::wstring& title) {
    HWND w = nullptr;
    while ((w = FindWindowExW(nullptr, w, L"#32770", nullptr)) != nullptr) {
      if (!IsWindowVisible(w)) continue;
      const std::wstring text = WindowText(w);
      if (title.empty() ? text.find(L": Conversion ") != std::wstring::npos : text == title)
        return w;
    }
    return nullptr;
  }
  HWND WaitForWindow(const std::wstring& title, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs && shown < 0) {
      if (HWND w = FindShown(title)) {
        Sleep(100);
        return w;
      }
      Sleep(20);
    }
    return nullptr;
  }
  ~EndOfRun() {
    if (!thread.joinable()) return;
    while (shown < 0) {
      if (HWND w = FindShown(L"")) PostMessageW(w, WM_CLOSE, 0, 0);
      Sleep(50);
    }
    thread.join();
  }
};

TEST_F(ErrorsInfoTest, EndOfRunShowsTheCollectedErrorsModally) {
  ConversionResultList errors, info;
  AddResult(errors, L"C:\\in\\a.avi", L"D:\\out\\a.mp4", {L"Error writing to destination file"});
  AddResult(info, L"C:\\in\\i.avi", L"D:\\out\\i.mp4", {L"dropped: Wkv-DisplayInfo is 0"});
  frmErrorsInfo window;
  RecordingStarter starter;
  window.starter = &starter;
  EndOfRun run(window, errors, info);
  HWND w = run.WaitForWindow(Title() + L"Errors", 10000);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(info.GetCount(), 0);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(w, IDC_EI_RECONVERT)));
  std::vector<std::wstring> roots = RootTexts(GetDlgItem(w, IDC_EI_TREE));
  ASSERT_EQ(roots.size(), 1u);
  EXPECT_EQ(roots[0], L"Error converting to TestEncoder, 'C:\\in\\a.avi' to 'D:\\out\\a.mp4'");
  if (GetEnvironmentVariableW(L"TRV_SHOT_WAIT", nullptr, 0)) Sleep(6000);
  SendMessageW(GetDlgItem(w, IDC_EI_OK), BM_CLICK, 0, 0);
  run.thread.join();
  EXPECT_EQ(run.shown, 1);
}

// The display filters at the end of a run: "Wkv-DisplayInfo" lets the
// information through, "Wkv-NoDisplayError" keeps the errors back.
TEST_F(ErrorsInfoTest, EndOfRunFollowsTheDisplayFilters) {
  const struct {
    const wchar_t* setting;
    bool asError;  // the one entry goes to the error list, else to the information list
    const wchar_t* title;
    DWORD waitMs;
    bool shown;
  } cases[] = {{L"Wkv-DisplayInfo", false, L"Information", 10000, true},
               {L"Wkv-NoDisplayError", true, L"Errors", 3000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.setting, c.setting + wcslen(c.setting)));
    ConversionResultList errors, info;
    AddResult(c.asError ? errors : info, L"C:\\in\\i.avi", L"D:\\out\\i.mp4", {L"note"});
    RegWriteDword(1, c.setting, nullptr, nullptr);
    frmErrorsInfo window;
    EndOfRun run(window, errors, info);
    HWND w = run.WaitForWindow(Title() + c.title, c.waitMs);
    if (c.shown) {
      ASSERT_NE(w, nullptr);
    } else {
      EXPECT_EQ(w, nullptr);
    }
    if (w) PostMessageW(w, WM_CLOSE, 0, 0);
    run.thread.join();
    EXPECT_EQ(run.shown, c.shown ? 1 : 0);
    if (!c.shown) {
      EXPECT_EQ(errors.GetCount(), 0);
    }
    ClearSettings();
  }
}

// Counts the wheel messages that reach the tree.
std::atomic<int> wheelUp{0}, wheelDown{0};
WNDPROC treeProc = nullptr;
LRESULT CALLBACK CountWheel(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_MOUSEWHEEL) {
    short d = (short)HIWORD(wp);
    if (d == 120) ++wheelUp;
    if (d == -120) ++wheelDown;
    return 0;
  }
  return CallWindowProcW(treeProc, w, m, wp, lp);
}

TEST_F(ErrorsInfoTest, WheelReachesTheTreeInWholeNotches) {
  ConversionResultList errors, info;
  AddResult(errors, L"C:\\a.avi", L"D:\\a.mp4", {L"bad"});
  frmErrorsInfo window;
  ASSERT_EQ(window.Show(&errors, &info, false, nullptr, false), 1);
  Pump();
  HWND tree = window.GetDlgItem(IDC_EI_TREE);
  wheelUp = 0;
  wheelDown = 0;
  treeProc = (WNDPROC)SetWindowLongPtrW(tree, GWLP_WNDPROC, (LONG_PTR)CountWheel);
  SendMessageW(window.hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)240), 0);
  EXPECT_EQ(wheelUp, 2);
  SendMessageW(window.hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)-60), 0);
  EXPECT_EQ(wheelDown, 1);
  SetWindowLongPtrW(tree, GWLP_WNDPROC, (LONG_PTR)treeProc);
  window.Destroy();
}

// Over the size grip the window shows the sizing cursor itself; the dialog
// class, which the program's other dialogs share, keeps its arrow.
TEST_F(ErrorsInfoTest, GripCursorIsTheWindowsOwn) {
  ConversionResultList errors, info;
  AddResult(errors, L"C:\\a.avi", L"D:\\a.mp4", {L"bad"});
  frmErrorsInfo window;
  ASSERT_EQ(window.Show(&errors, &info, false, nullptr, false), 1);
  Pump();
  const LONG_PTR classCursor = GetClassLongPtrW(window.hwnd, GCLP_HCURSOR);
  RECT client;
  GetClientRect(window.hwnd, &client);
  POINT grip = {client.right - 4, client.bottom - 4};
  POINT screen = grip;
  ClientToScreen(window.hwnd, &screen);
  MoveCursorTo(screen);
  SendMessageW(window.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(grip.x, grip.y));
  EXPECT_EQ(GetClassLongPtrW(window.hwnd, GCLP_HCURSOR), classCursor);
  EXPECT_TRUE(SendMessageW(window.hwnd, WM_SETCURSOR, (WPARAM)window.hwnd,
                           MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZENWSE));
  // Away from the grip the class's cursor applies again.
  POINT middle = {client.right / 2, client.bottom / 2};
  screen = middle;
  ClientToScreen(window.hwnd, &screen);
  MoveCursorTo(screen);
  SendMessageW(window.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(middle.x, middle.y));
  SendMessageW(window.hwnd, WM_SETCURSOR, (WPARAM)window.hwnd, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), classCursor ? (HCURSOR)classCursor : LoadCursorW(nullptr, IDC_ARROW));
  EXPECT_EQ(GetClassLongPtrW(window.hwnd, GCLP_HCURSOR), classCursor);
  window.Destroy();
}

// ---- The tree's context menu ----


bool RootExpanded(HWND tree, int index) {
  HTREEITEM i = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
  for (int k = 0; i && k < index; ++k)
    i = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)i);
  if (!i) return false;
  return (SendMessageW(tree, TVM_GETITEMSTATE, (WPARAM)i, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
}

struct SeenTreeMenu : trvtest::SeenMenuItems {
  bool shown = false;
  HMENU handle = nullptr;
  RECT screen = {};      // the open menu's window
  UINT clientHeight = 0;
};

// Asks for the tree's context menu with `ask`; a thread of its own notes what
// the open menu holds and where it is, then presses the keys.
template <class Ask>
SeenTreeMenu RunTreeMenu(frmErrorsInfo& window, const std::vector<WPARAM>& keys, Ask ask) {
  SeenTreeMenu seen;
  HWND owner = window.hwnd;
  std::thread driver([&] {
    HWND popup = nullptr;
    for (int i = 0; i < 500 && !popup; ++i) {
      Sleep(10);
      popup = trvtest::ShownPopupMenu();
    }
    if (!popup) {
      PostMessageW(owner, WM_CANCELMODE, 0, 0);
      return;
    }
    seen.shown = true;
    Sleep(200);
    HMENU menu = (HMENU)SendMessageW(popup, MN_GETHMENU, 0, 0);
    seen.handle = menu;
    static_cast<trvtest::SeenMenuItems&>(seen) = trvtest::ReadMenuItems(menu, &window.treeMenu);
    GetWindowRect(popup, &seen.screen);
    RECT client;
    GetClientRect(popup, &client);
    seen.clientHeight = (UINT)client.bottom;
    for (WPARAM k : keys) {
      PostMessageW(owner, WM_KEYDOWN, k, 0);
      Sleep(100);
    }
  });
  ask();
  driver.join();
  Pump();
  return seen;
}

// As a right click asks for it: the tree passes the click on to its parent.
SeenTreeMenu RunTreeMenu(frmErrorsInfo& window, const std::vector<WPARAM>& keys) {
  return RunTreeMenu(window, keys, [&] {
    HWND tree = window.GetDlgItem(IDC_EI_TREE);
    RECT r;
    GetWindowRect(tree, &r);
    SetForegroundWindow(window.hwnd);
    SetCursorPos(r.left + 40, r.top + 30);
    SendMessageW(window.hwnd, WM_CONTEXTMENU, (WPARAM)tree, MAKELPARAM(r.left + 40, r.top + 30));
  });
}

TEST_F(ErrorsInfoTest, TreeMenuIsOwnerDrawnAndExpandsAndCollapsesEveryRoot) {
  ConversionResultList errors, info;
  AddResult(errors, L"C:\\a.avi", L"D:\\a.mp4", {L"bad", L"worse"});
  AddResult(errors, L"C:\\b.avi", L"D:\\b.mp4", {L"bad"});
  frmErrorsInfo window;
  ASSERT_EQ(window.Show(&errors, &info, false, nullptr, false), 1);
  Pump();
  HWND tree = window.GetDlgItem(IDC_EI_TREE);
  ASSERT_TRUE(RootExpanded(tree, 0));
  ASSERT_TRUE(RootExpanded(tree, 1));

  // "Collapse All" is the second item.
  SeenTreeMenu seen = RunTreeMenu(window, {VK_DOWN, VK_DOWN, VK_RETURN});
  ASSERT_TRUE(seen.shown);
  const std::vector<UINT> ids = {IDM_EI_EXPANDALL, IDM_EI_COLLAPSEALL};
  EXPECT_EQ(seen.ids, ids);
  ASSERT_EQ(seen.texts.size(), 2u);
  EXPECT_EQ(seen.texts[0], L"Expand All");
  EXPECT_EQ(seen.texts[1], L"Collapse All");
  EXPECT_EQ(seen.notOwnerDrawn, 0);
  const std::vector<int64_t> icons = {2, 2};  // the cold and the hot look
  EXPECT_EQ(seen.iconElements, icons);
  EXPECT_FALSE(RootExpanded(tree, 0));
  EXPECT_FALSE(RootExpanded(tree, 1));
  EXPECT_FALSE(IsMenu(seen.handle)) << "the menu is destroyed after use";
  EXPECT_EQ(window.treeMenu.items.GetCount(), 0);

  ASSERT_TRUE(RunTreeMenu(window, {VK_DOWN, VK_RETURN}).shown);
  EXPECT_TRUE(RootExpanded(tree, 0));
  EXPECT_TRUE(RootExpanded(tree, 1));

  // Left with Esc: nothing changes.
  ASSERT_TRUE(RunTreeMenu(window, {VK_ESCAPE}).shown);
  EXPECT_TRUE(RootExpanded(tree, 0));
  window.Destroy();
}

// The window's menu items measure and paint through its own message hook.
TEST_F(ErrorsInfoTest, TreeMenuItemsAreMeasuredThroughTheWindow) {
  ConversionResultList errors, info;
  AddResult(errors, L"C:\\a.avi", L"D:\\a.mp4", {L"bad"});
  frmErrorsInfo window;
  ASSERT_EQ(window.Show(&errors, &info, false, nullptr, false), 1);
  Pump();
  HWND tree = window.GetDlgItem(IDC_EI_TREE);
  SeenTreeMenu seen = RunTreeMenu(window, {VK_ESCAPE}, [&] {
    SendMessageW(window.hwnd, WM_CONTEXTMENU, (WPARAM)tree, MAKELPARAM(-1, -1));
  });
  // Two items, each at least as high as its icon plus the frame.
  EXPECT_GE(seen.clientHeight, 2u * (UINT)(ScaleForDpi(16) + 2));
  MEASUREITEMSTRUCT mis = {};
  mis.CtlType = ODT_MENU;
  mis.itemID = IDM_EI_EXPANDALL;
  // Outside a showing the menu has no items: the message is not claimed.
  EXPECT_EQ(SendMessageW(window.hwnd, WM_MEASUREITEM, 0, (LPARAM)&mis), 0);
  window.Destroy();
}

// From the keyboard the menu opens below the selected item, wherever the
// cursor is, and its commands work as from a click.
TEST_F(ErrorsInfoTest, KeyboardTreeMenuOpensAtTheSelectedItem) {
  ConversionResultList errors, info;
  AddResult(errors, L"C:\\a.avi", L"D:\\a.mp4", {L"bad", L"worse"});
  AddResult(errors, L"C:\\b.avi", L"D:\\b.mp4", {L"bad"});
  frmErrorsInfo window;
  ASSERT_EQ(window.Show(&errors, &info, false, nullptr, false), 1);
  Pump();
  HWND tree = window.GetDlgItem(IDC_EI_TREE);
  const struct {
    const char* name;
    bool menuKey;  // else the request that Shift+F10 makes, sent to the window
  } ways[] = {{"menu key", true}, {"WM_CONTEXTMENU at -1,-1", false}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    SetForegroundWindow(window.hwnd);
    SetFocus(tree);
    // The second entry's first line, away from where the cursor is put.
    HTREEITEM second = NextItem(tree, NextItem(tree, nullptr, TVGN_ROOT), TVGN_NEXT);
    HTREEITEM line = NextItem(tree, second, TVGN_CHILD);
    ASSERT_NE(line, nullptr);
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)line);
    RECT item = {};
    *(HTREEITEM*)&item = line;
    ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, TRUE, (LPARAM)&item));
    POINT below = {item.left, item.bottom};
    ClientToScreen(tree, &below);
    RECT frame;
    GetWindowRect(window.hwnd, &frame);
    MoveCursorTo({frame.right - 30, frame.bottom - 30});
    SeenTreeMenu seen = RunTreeMenu(window, {VK_DOWN, VK_DOWN, VK_RETURN}, [&] {
      if (way.menuKey) {
        PressMenuKey();
      } else {
        SendMessageW(window.hwnd, WM_CONTEXTMENU, (WPARAM)tree, MAKELPARAM(-1, -1));
      }
    });
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.screen.left, below.x);
    EXPECT_EQ(seen.screen.top, below.y);
    // "Collapse All" acted.
    EXPECT_FALSE(RootExpanded(tree, 0));
    EXPECT_FALSE(RootExpanded(tree, 1));
    window.ExpandAll(true);
  }
  window.Destroy();
}

// The icons of both context menus are in the module at every size.
TEST_F(ErrorsInfoTest, MenuIconsLoadFromTheModule) {
  for (int id : {IDI_EI_EXPANDALL, IDI_EI_COLLAPSEALL, IDI_OW_CHECKALL, IDI_OW_UNCHECKALL}) {
    for (int size : {16, 20, 24, 32, 48}) {
      HICON icon = (HICON)LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON,
                                     size, size, 0);
      EXPECT_NE(icon, nullptr) << id << " at " << size;
      ICONINFO ii = {};
      if (icon && GetIconInfo(icon, &ii)) {
        BITMAP bm = {};
        GetObjectW(ii.hbmColor ? ii.hbmColor : ii.hbmMask, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, size) << id;
        if (ii.hbmColor) DeleteObject(ii.hbmColor);
        if (ii.hbmMask) DeleteObject(ii.hbmMask);
      }
      if (icon) DestroyIcon(icon);
    }
  }
}

}  // namespace
