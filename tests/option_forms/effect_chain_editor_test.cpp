// The effect area driven as a user drives it: the "Add" menu with the
// effects of the program folder, the effect settings dialog with the
// effect's own page in it, removing and clearing rows, saving and loading
// selections, and selection files dropped on the list.
#include <windows.h>
#include <shlobj.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AppBoxRecorder.h"
#include "DialogThread.h"
#include "EffectHost.h"
#include "ShellOpen.h"
#include "WideText.h"
#include "effect_chain_res.h"

using apptest::AppBoxRecorder;
using apptest::EffectFolder;
using apptest::EffectHostRun;
using apptest::MenuOf;
using apptest::ShownMenus;
using apptest::WindowText;
using apptest::WaitForDialogTitled;
using apptest::WaitUntil;

namespace {

// The id of the test effect's edit box on its page.
constexpr int kPageEditId = 5001;

using Rows = std::vector<std::pair<std::wstring, std::wstring>>;

using trvtest::Narrow;

// What the menu showed, copied while it was open, so that tests can check it after the menu has
// closed. The lists stay empty if the menu didn't appear in time.
struct SeenMenu {
  trvtest::SeenMenuItems top, sub;
  std::vector<bool> greyed;  // Remove Selected, Clear All, Save
};

// GetMenuState returns -1 for an id the menu doesn't have, and that has the bit set too, so a
// missing item reads as greyed.
bool Greyed(HMENU menu, UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }

// Opens the menu and reads it; with openSub the "Add DSP Effect" sub-menu
// is opened and read too. The menu stays open, its first item (or the
// sub-menu's) selected.
SeenMenu OpenMenu(EffectHostRun& run, bool openSub) {
  SeenMenu seen;
  run.PressAdd();
  // ShownMenus looks at the whole desktop, so exactly one popup is expected here. On a time-out
  // the empty result makes the caller's comparison fail.
  if (!WaitUntil([] { return ShownMenus().size() == 1; })) return seen;
  HMENU top = MenuOf(ShownMenus()[0]);
  seen.top = trvtest::ReadMenuItems(top, nullptr);
  seen.greyed = {Greyed(top, IDM_EFFECT_REMOVE), Greyed(top, IDM_EFFECT_CLEAR), Greyed(top, IDM_EFFECT_SAVE)};
  // The menu opens with nothing selected, so the first Down lands on "Add DSP Effect". Choose
  // counts its steps from there.
  run.Key(VK_DOWN);
  if (!openSub) return seen;
  // Right opens the sub-menu and selects its first item, so a following Choose counts within the
  // sub-menu.
  run.Key(VK_RIGHT);
  if (!WaitUntil([] { return ShownMenus().size() == 2; })) return seen;
  // The order in which the two popup windows are found isn't fixed; the sub-menu is the one whose
  // handle differs from top.
  for (HWND w : ShownMenus())
    if (MenuOf(w) != top) seen.sub = trvtest::ReadMenuItems(MenuOf(w), nullptr);
  return seen;
}

// From an open menu (first item selected): goes `downs` items further and chooses.
void Choose(EffectHostRun& run, int downs) {
  // Choose(run, 0) takes the item already selected; after OpenMenu with the sub-menu, 1 takes the
  // second effect.
  for (int i = 0; i < downs; ++i) run.Key(VK_DOWN);
  run.Key(VK_RETURN);
  // Waits until the popups are gone, or the next OpenMenu could count one that is still closing.
  EXPECT_TRUE(WaitUntil([] { return ShownMenus().empty(); }));
}

// The top items below "Add DSP Effect", counted from it.
enum TopItem { kRemove = 1, kClear = 2, kSave = 3, kLoad = 4 };

// The arrow keys skip separators but stop on greyed items, so one Down from "Add DSP Effect"
// reaches "Remove Selected" and four reach "Load", even while "Remove Selected" is greyed.
void ChooseTopItem(EffectHostRun& run, TopItem item) {
  OpenMenu(run, false);
  Choose(run, (int)item);
}

// Adds the effect at sub-menu position `index` and returns its settings dialog.
HWND StartAdding(EffectHostRun& run, int index, const std::wstring& name) {
  // index counts the sorted effects from 0, so with the fixture's folder 2 is Reverb. The name
  // must belong to the same effect, because the dialog is found by its title.
  OpenMenu(run, true);
  Choose(run, index);
  return WaitForDialogTitled(L"Trevalo DSP Settings: " + name);
}

// GetDlgItem looks at direct children, so this works because the effect's edit box sits directly
// in the settings dialog.
void SetPageText(HWND dialog, const std::wstring& text) {
  SetWindowTextW(GetDlgItem(dialog, kPageEditId), text.c_str());
}

bool WaitGone(HWND w) { return WaitUntil([&] { return !IsWindow(w); }); }

// The string's memory as it stands, two bytes a unit and low byte first on Windows, without a
// terminator or byte-order mark.
std::string Utf16Bytes(const std::wstring& s) {
  return std::string(reinterpret_cast<const char*>(s.data()), s.size() * sizeof(wchar_t));
}

// Gives each test a folder with four copies of the same test effect. The names mix upper and lower
// case so that a case-sensitive sort would show, Reverb lacks an icon, and _Hidden must stay out
// of the menu.
class EffectChainEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.AddEffect(L"Reverb", false);
    folder.AddEffect(L"amplify", true);
    folder.AddEffect(L"Echo", true);
    folder.AddEffect(L"_Hidden", true);
  }
  // Lives as long as the fixture and so outlasts the EffectHostRun in a test body, whose dialog
  // uses the libraries in it.
  EffectFolder folder;
};

}  // namespace

TEST_F(EffectChainEditorTest, TheMenuOffersTheInstalledEffectsAndAddsTheChosenOne) {
  EffectHostRun run(folder.Path());
  ASSERT_NE(run.dialog, nullptr);
  SeenMenu seen = OpenMenu(run, true);
  EXPECT_EQ(seen.top.texts, (std::vector<std::wstring>{L"Add DSP Effect", L"", L"Remove Selected",
                                                        L"Clear All", L"", L"Save", L"Load"}));
  EXPECT_EQ(seen.top.notOwnerDrawn, 0);
  EXPECT_EQ(seen.greyed, (std::vector<bool>{true, true, true})) << "nothing to remove, clear or save";
  // Sorted without regard to case; a name beginning with "_" is left out.
  EXPECT_EQ(seen.sub.texts, (std::vector<std::wstring>{L"amplify", L"Echo", L"Reverb"}));
  // The ids follow the sorted order from 10000, so an id stands for a position in the menu and not
  // for a fixed effect.
  EXPECT_EQ(seen.sub.ids, (std::vector<UINT>{10000, 10001, 10002}));
  EXPECT_EQ(seen.sub.notOwnerDrawn, 0);
  Sleep(apptest::ShotHoldMs());
  // One step down from "amplify" chooses Echo.
  Choose(run, 1);
  HWND settings = WaitForDialogTitled(L"Trevalo DSP Settings: Echo");
  ASSERT_NE(settings, nullptr);
  HWND page = GetDlgItem(settings, kPageEditId);
  ASSERT_NE(page, nullptr) << "the effect's page is shown inside the dialog";
  EXPECT_EQ(WindowText(page), L"") << "a new effect starts with empty settings";
  // The page stands 14 dialog units down, centred on a band 300 units wide.
  RECT client, band = {300, 14, 0, 0}, placed;
  GetClientRect(settings, &client);
  // Turns dialog units into pixels: left carries the width of 300 and top the height of 14,
  // because MapDialogRect scales those fields by the horizontal and vertical unit.
  MapDialogRect(settings, &band);
  GetWindowRect(page, &placed);
  // GetWindowRect gives screen coordinates; as two points the rectangle is moved into the dialog's
  // client area, where band and client are measured.
  MapWindowPoints(nullptr, settings, (POINT*)&placed, 2);
  EXPECT_EQ(placed.top, band.top);
  // The halves are rounded separately: a client width of 600 and a band of 451 give 300 - 225 =
  // 75, where halving the difference would give 74.
  EXPECT_EQ(placed.left, client.right / 2 - band.left / 2);
  SetPageText(settings, L"-gain=\"3\" -mix=a=b");
  Sleep(apptest::ShotHoldMs());
  // Posted, so that the test thread isn't held up while the dialog's thread closes the settings.
  PostMessageW(settings, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(settings, IDOK));
  ASSERT_TRUE(WaitGone(settings));
  EXPECT_EQ(run.Rows(), (Rows{{L"Echo", L"-gain=\"3\" -mix=a=b"}}));
  EXPECT_EQ(run.Selection(), 0) << "the new row is selected";
  EXPECT_GT(run.RowIcons(0), 0) << "the effect's icon is on its row";
  Sleep(apptest::ShotHoldMs());
  const std::vector<std::string> calls = folder.Calls();
  // One visit to the settings page makes exactly these four calls in this order. The page's text
  // is handed over by remove, before destroy.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], "Echo:create");
  // rfind with position 0 tests for a prefix; what follows "show " isn't checked here.
  EXPECT_EQ(calls[1].rfind("Echo:show ", 0), 0u);
  EXPECT_EQ(calls[2], "Echo:remove -gain=\"3\" -mix=a=b");
  EXPECT_EQ(calls[3], "Echo:destroy");
  EXPECT_TRUE(run.Ended());
}

TEST_F(EffectChainEditorTest, ANewRowGoesBeforeTheSelectedOneOrLastAndEscapeKeepsThePage) {
  const std::wstring five =
      L"-dspeffect1=\"A=1\" -dspeffect2=\"B=2\" -dspeffect3=\"C=3\" -dspeffect4=\"D=4\" -dspeffect5=\"E=5\"";
  // The new row takes the selected row's place and pushes it down: 2 gives 2 and 0 gives 0. With
  // the last row selected (4) or none (-1) it goes to the end, at 5.
  const struct {
    int selected;
    int expectedAt;
  } cases[] = {{2, 2}, {4, 5}, {-1, 5}, {0, 0}};
  EffectHostRun run(folder.Path());
  ASSERT_NE(run.dialog, nullptr);
  for (const auto& c : cases) {
    // Loading replaces the rows, so the Reverb added by the previous case is gone and the
    // positions hold again.
    run.LoadChain(five);
    run.Select(c.selected);
    HWND settings = StartAdding(run, 2, L"Reverb");
    ASSERT_NE(settings, nullptr);
    SetPageText(settings, L"room=large");
    HWND page = GetDlgItem(settings, kPageEditId);
    // Goes to the edit box, where a user's key press would arrive, and has to close the whole
    // dialog from there.
    PostMessageW(page, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageW(page, WM_KEYUP, VK_ESCAPE, 0);
    ASSERT_TRUE(WaitGone(settings));
    std::vector<std::wstring> expected = {L"A", L"B", L"C", L"D", L"E"};
    // With row 2 selected this gives A, B, Reverb, C, D, E.
    expected.insert(expected.begin() + c.expectedAt, L"Reverb");
    EXPECT_EQ(run.Names(), expected) << "selected " << c.selected;
    EXPECT_EQ(run.Selection(), c.expectedAt);
    EXPECT_EQ(run.Rows()[c.expectedAt].second, L"room=large") << "Escape keeps the page's changes";
    EXPECT_EQ(run.RowIcons(c.expectedAt), 0) << "Reverb has no icon";
  }
  EXPECT_TRUE(run.Ended());
}

TEST_F(EffectChainEditorTest, TheSettingsButtonEditsTheSelectedRowInTheEffectsPage) {
  EffectHostRun run(folder.Path());
  ASSERT_NE(run.dialog, nullptr);
  // An entry reads name=settings and the first equals sign parts the two, so the settings may hold
  // more of them. {qt} stands for a quote, which would otherwise end the entry:
  // -level={qt}loud{qt} becomes -level="loud" in the row.
  run.LoadChain(L"-dspeffect1=\"amplify=-level={qt}loud{qt}\" -dspeffect2=\"Echo=-delay=5\"");
  run.Select(1);
  HWND button = nullptr;
  // Read on the dialog's thread, which owns the list and its editor.
  run.OnUi([&] { button = run.Host().list.editor.button; });
  ASSERT_NE(button, nullptr) << "the selected row shows its side button";
  EXPECT_EQ(WindowText(button).find(L"Settings") != std::wstring::npos, true);
  // Empties the log so that the count of four below covers this one visit to the settings.
  folder.ClearCalls();
  // Posted because the click opens the settings dialog; a sent message could keep this thread
  // waiting until that dialog is closed.
  PostMessageW(button, BM_CLICK, 0, 0);
  HWND settings = WaitForDialogTitled(L"Trevalo DSP Settings: Echo");
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(WindowText(GetDlgItem(settings, kPageEditId)), L"-delay=5");
  SetPageText(settings, L"-delay=9");
  PostMessageW(settings, WM_CLOSE, 0, 0);  // the close box takes the page's settings too
  ASSERT_TRUE(WaitGone(settings));
  EXPECT_EQ(run.Rows(), (Rows{{L"amplify", L"-level=\"loud\""}, {L"Echo", L"-delay=9"}}));
  const std::vector<std::string> calls = folder.Calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_NE(calls[1].find(" -delay=5"), std::string::npos) << calls[1];
  EXPECT_EQ(calls[2], "Echo:remove -delay=9");
  EXPECT_TRUE(run.Ended());
}

TEST_F(EffectChainEditorTest, RemoveSelectedAndClearAllWithItsQuestion) {
  // Declared before the run and so destroyed after it: the dialog's thread still finds the handler
  // while the run is being torn down.
  AppBoxRecorder boxes(IDNO);
  EffectHostRun run(folder.Path());
  ASSERT_NE(run.dialog, nullptr);
  run.LoadChain(L"-dspeffect1=\"A=1\" -dspeffect2=\"B=2\" -dspeffect3=\"C=3\"");
  // Nothing selected: Remove Selected is greyed, the others are not.
  SeenMenu seen = OpenMenu(run, false);
  EXPECT_EQ(seen.greyed, (std::vector<bool>{true, false, false}));
  // One Escape is enough, as the sub-menu wasn't opened.
  run.Key(VK_ESCAPE);
  ASSERT_TRUE(WaitUntil([] { return ShownMenus().empty(); }));
  run.Select(1);
  ChooseTopItem(run, kRemove);
  EXPECT_EQ(run.Names(), (std::vector<std::wstring>{L"A", L"C"}));
  ChooseTopItem(run, kClear);
  // The menu is gone before the command has run, so the question may come a little later than
  // Choose returns.
  ASSERT_TRUE(WaitUntil([&] { return !boxes.Boxes().empty(); }));
  EXPECT_EQ(run.Names(), (std::vector<std::wstring>{L"A", L"C"})) << "No keeps the rows";
  const auto asked = boxes.Boxes();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, L"Clear All?");
  EXPECT_EQ(asked[0].caption, L"Trevalo Halberon");
  EXPECT_EQ(asked[0].style, (UINT)(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(asked[0].owner, run.dialog);
  boxes.SetAnswer(IDYES);
  ChooseTopItem(run, kClear);
  // The first box is still on record, so the second question makes two.
  ASSERT_TRUE(WaitUntil([&] { return boxes.Boxes().size() == 2; }));
  EXPECT_TRUE(run.Rows().empty());
  EXPECT_EQ(run.Chain(), L"");
  EXPECT_TRUE(run.Ended());
}

TEST_F(EffectChainEditorTest, ASelectionSavedToAFileLoadsBackWithQuotesAndEqualsSigns) {
  trvtest::ScratchDir files(L"trvselections");
  const std::wstring path = files / L"mine.dspeffect";
  EffectHostRun run(folder.Path());
  ASSERT_NE(run.dialog, nullptr);
  // Covers quotes and a second equals sign in the settings, empty settings, and an effect with no
  // library in the folder, which must still keep its row.
  const Rows wanted = {{L"Echo", L"-gain=\"3\" -mix=a=b"}, {L"Reverb", L""}, {L"Gone", L"x=\"y\""}};
  run.LoadChain(L"-dspeffect1=\"Echo=-gain={qt}3{qt} -mix=a=b\" -dspeffect2=\"Reverb=\" "
                L"-dspeffect3=\"Gone=x={qt}y{qt}\"");
  ASSERT_EQ(run.Rows(), wanted);
  EXPECT_EQ(run.RowIcons(2), 0) << "an effect that is not installed has no icon";
  ChooseTopItem(run, kSave);
  HWND save = WaitForDialogTitled(L"Trevalo: Save DSP Effect Selections");
  ASSERT_NE(save, nullptr);
  // The file name field has one of two ids, depending on the kind of file dialog Windows shows.
  HWND name = GetDlgItem(save, trvtest::kDialogIdFileNameCombo);
  if (!name) name = GetDlgItem(save, trvtest::kDialogIdFileNameEdit);
  SetWindowTextW(name, (files / L"mine").c_str());  // the extension is added
  PostMessageW(save, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(save, IDOK));
  ASSERT_TRUE(WaitGone(save));
  run.Rows();  // the save has finished once the dialog answers again
  const std::wstring chain =
      L"-dspeffect1=\"Echo=-gain={qt}3{qt} -mix=a=b\" -dspeffect2=\"Reverb=\" -dspeffect3=\"Gone=x={qt}y{qt}\"";
  EXPECT_EQ(trvtest::ReadBytes(path), Utf16Bytes(chain)) << "UTF-16LE, no byte-order mark, no line end";
  // Puts a different chain in place, so that the rows checked at the end can't be left over from
  // before the save.
  run.LoadChain(L"-dspeffect1=\"A=1\"");
  ChooseTopItem(run, kLoad);
  HWND open = WaitForDialogTitled(L"Trevalo: Load DSP Effect Selections");
  ASSERT_NE(open, nullptr);
  name = GetDlgItem(open, trvtest::kDialogIdFileNameCombo);
  if (!name) name = GetDlgItem(open, trvtest::kDialogIdFileNameEdit);
  SetWindowTextW(name, path.c_str());
  PostMessageW(open, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(open, IDOK));
  ASSERT_TRUE(WaitGone(open));
  // Rows goes through the dialog's thread and so waits until the load that follows the closing
  // dialog is done.
  EXPECT_EQ(run.Rows(), wanted);
  EXPECT_TRUE(run.Ended());
}

TEST_F(EffectChainEditorTest, AnEmptyOrUnreadableSelectionKeepsTheChainAndSaysSo) {
  trvtest::ScratchDir files(L"trvselections");
  ASSERT_TRUE(trvtest::WriteBytes(files / L"empty.dspeffect", ""));
  // Just a byte-order mark: the file isn't empty, yet it holds no text.
  ASSERT_TRUE(trvtest::WriteBytes(files / L"bom.dspeffect", "\xFF\xFE"));
  ASSERT_TRUE(trvtest::WriteBytes(files / L"prose.dspeffect", Utf16Bytes(L"just some words")));
  const std::wstring locked = files / L"locked.dspeffect";
  ASSERT_TRUE(trvtest::WriteBytes(locked, Utf16Bytes(L"-dspeffect1=\"X=1\"")));
  // Share mode 0 makes other attempts to open the file fail while the handle is open, even within
  // this process. Its content is a valid chain, so the refusal must come from the failed read.
  HANDLE lock = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  const std::wstring chain = L"-dspeffect1=\"Echo=-delay=5\" -dspeffect2=\"Reverb=\"";
  AppBoxRecorder boxes;
  EffectHostRun run(folder.Path());
  ASSERT_NE(run.dialog, nullptr);
  run.LoadChain(chain);
  for (const std::wstring& bad : {files / L"empty.dspeffect", files / L"bom.dspeffect",
                                  files / L"prose.dspeffect", locked, files / L"missing.dspeffect"}) {
    // Cleared for every file, so that the count of one below means one message per file.
    boxes.Clear();
    // Starts as true, so the expected false has to come from the call.
    bool loaded = true;
    run.OnUi([&] { loaded = run.Host().editor.AddDroppedEffectFile(bad.c_str()); });
    EXPECT_FALSE(loaded) << Narrow(bad);
    EXPECT_EQ(run.Chain(), chain) << Narrow(bad);
    const auto told = boxes.Boxes();
    ASSERT_EQ(told.size(), 1u) << Narrow(bad);
    EXPECT_NE(told[0].text.find(bad), std::wstring::npos) << "the message names the file";
    EXPECT_EQ(told[0].caption, L"Trevalo Halberon");
    EXPECT_EQ(told[0].owner, run.dialog);
  }
  CloseHandle(lock);
  // The same through the menu's Load.
  boxes.Clear();
  ChooseTopItem(run, kLoad);
  HWND open = WaitForDialogTitled(L"Trevalo: Load DSP Effect Selections");
  ASSERT_NE(open, nullptr);
  HWND name = GetDlgItem(open, trvtest::kDialogIdFileNameCombo);
  if (!name) name = GetDlgItem(open, trvtest::kDialogIdFileNameEdit);
  SetWindowTextW(name, (files / L"empty.dspeffect").c_str());
  PostMessageW(open, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(open, IDOK));
  ASSERT_TRUE(WaitGone(open));
  // The message comes after the file dialog has gone, so it has to be waited for.
  ASSERT_TRUE(WaitUntil([&] { return boxes.Boxes().size() == 1; }));
  EXPECT_EQ(run.Chain(), chain);
  EXPECT_TRUE(run.Ended());
}

namespace {

// A drop of files at a point of the window's client area, as the shell hands it over.
HGLOBAL MakeDrop(const std::vector<std::wstring>& files, POINT at) {
  // Starts at 1 for the extra zero that ends the list; a name adds its length and its own zero.
  // "a" and "bc" need 1 + 2 + 3 = 6 units.
  size_t units = 1;
  for (const auto& f : files) units += f.size() + 1;
  // The receiver of WM_DROPFILES gives the block back with DragFinish, as the host window does, so
  // the tests don't free it.
  HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + units * sizeof(wchar_t));
  DROPFILES* drop = static_cast<DROPFILES*>(GlobalLock(block));
  // The names begin right behind the header; pFiles is their offset from its start, in bytes.
  drop->pFiles = sizeof(DROPFILES);
  drop->pt = at;
  // FALSE means that pt is in client coordinates, which is why the caller maps the list's
  // rectangle into the dialog first.
  drop->fNC = FALSE;
  drop->fWide = TRUE;
  wchar_t* p = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(drop) + sizeof(DROPFILES));
  for (const auto& f : files) {
    // Copies the terminator too, and p moves past it to where the next name starts.
    memcpy(p, f.c_str(), (f.size() + 1) * sizeof(wchar_t));
    p += f.size() + 1;
  }
  *p = 0;
  GlobalUnlock(block);
  return block;
}

}  // namespace

TEST_F(EffectChainEditorTest, ASelectionFileDroppedOnTheListReplacesTheChain) {
  trvtest::ScratchDir files(L"trvselections");
  // The upper-case extension checks that a selection file is recognised whatever its case.
  const std::wstring saved = files / L"Saved.DSPEFFECT";
  ASSERT_TRUE(trvtest::WriteBytes(saved, Utf16Bytes(L"-dspeffect1=\"Echo=-q={qt}x{qt}\"")));
  EffectHostRun run(folder.Path());
  ASSERT_NE(run.dialog, nullptr);
  run.LoadChain(L"-dspeffect1=\"A=1\"");
  RECT list;
  GetWindowRect(run.Host().list.listWindow, &list);
  MapWindowPoints(nullptr, run.dialog, (POINT*)&list, 2);
  const POINT onList = {(list.left + list.right) / 2, (list.top + list.bottom) / 2};
  // Five pixels beyond the list's lower right corner, so outside it in both directions.
  const POINT offList = {list.right + 5, list.bottom + 5};
  // Not over the list, or no selection file among them: the owner's to handle.
  SendMessageW(run.dialog, WM_DROPFILES, (WPARAM)MakeDrop({saved}, offList), 0);
  SendMessageW(run.dialog, WM_DROPFILES, (WPARAM)MakeDrop({files / L"clip.mp4"}, onList), 0);
  // SendMessageW returns once the window has dealt with the drop, so the count can be read without
  // waiting.
  EXPECT_EQ(run.Host().dropsLeftToOwner.load(), 2);
  EXPECT_EQ(run.Names(), (std::vector<std::wstring>{L"A"}));
  // One selection file among the dropped files is enough, even in second place. The count stays at
  // 2: the owner doesn't get the clip from this drop.
  SendMessageW(run.dialog, WM_DROPFILES, (WPARAM)MakeDrop({files / L"clip.mp4", saved}, onList), 0);
  EXPECT_EQ(run.Host().dropsLeftToOwner.load(), 2);
  EXPECT_EQ(run.Rows(), (Rows{{L"Echo", L"-q=\"x\""}}));
  EXPECT_TRUE(run.Ended());
}

// An effect is DSPs\<name>.dll: a name holding a path, from a selection
// file or from a stored chain, gives no row, so nothing outside DSPs\ is
// ever loaded, and the user is told once, with every name left out.
TEST_F(EffectChainEditorTest, EffectNamesHoldingAPathAreLeftOutAndToldOnce) {
  // What "..\x" would reach from DSPs\: a working effect.
  const std::wstring outside = folder.Path() + L"x.dll";
  // A real library, so that refusing "..\x" is due to the name and not to a file that couldn't be
  // loaded.
  ASSERT_TRUE(CopyFileW(trvtest::DspFixturePath().c_str(), outside.c_str(), FALSE));
  trvtest::ScratchDir files(L"trvselections");
  const std::wstring mixed = files / L"mixed.dspeffect";
  // Three refused forms, a parent path, a drive path and forward slashes, stand around one good
  // entry that must survive them.
  ASSERT_TRUE(trvtest::WriteBytes(mixed, Utf16Bytes(L"-dspeffect1=\"..\\x=-a\" -dspeffect2=\"Echo=-delay=5\" "
                                                    L"-dspeffect3=\"C:\\t\\x=-b\" -dspeffect4=\"DSPs/../x=-c\"")));
  const std::wstring onlyBad = files / L"bad.dspeffect";
  ASSERT_TRUE(trvtest::WriteBytes(onlyBad, Utf16Bytes(L"-dspeffect1=\"..\\x=-a\"")));
  AppBoxRecorder boxes;
  EffectHostRun run(folder.Path());
  ASSERT_NE(run.dialog, nullptr);

  bool loaded = false;
  run.OnUi([&] { loaded = run.Host().editor.AddDroppedEffectFile(mixed.c_str()); });
  // One usable entry makes the load count as done, although three names were left out.
  EXPECT_TRUE(loaded);
  EXPECT_EQ(run.Rows(), (Rows{{L"Echo", L"-delay=5"}}));
  auto told = boxes.Boxes();
  ASSERT_EQ(told.size(), 1u);
  for (const wchar_t* name : {L"'..\\x'", L"'C:\\t\\x'", L"'DSPs/../x'"})
    EXPECT_NE(told[0].text.find(name), std::wstring::npos) << Narrow(told[0].text);
  EXPECT_EQ(told[0].owner, run.dialog);
  EXPECT_EQ(told[0].caption, L"Trevalo Halberon");

  // Every row's Settings button binds only what lies in DSPs\.
  folder.ClearCalls();
  run.Select(0);
  HWND button = nullptr;
  run.OnUi([&] { button = run.Host().list.editor.button; });
  ASSERT_NE(button, nullptr);
  PostMessageW(button, BM_CLICK, 0, 0);
  HWND settings = WaitForDialogTitled(L"Trevalo DSP Settings: Echo");
  ASSERT_NE(settings, nullptr);
  PostMessageW(settings, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitGone(settings));
  const std::vector<std::string> calls = folder.Calls();
  ASSERT_FALSE(calls.empty());
  // Each logged call must come from Echo; an effect loaded under another name would log that name.
  for (const std::string& call : calls) EXPECT_EQ(call.rfind("Echo:", 0), 0u) << call;
  EXPECT_EQ(GetModuleHandleW(outside.c_str()), nullptr);

  // A file holding refused names only keeps the rows: one message again.
  boxes.Clear();
  // loaded is still true from the mixed file, so the false expected next is a fresh result.
  run.OnUi([&] { loaded = run.Host().editor.AddDroppedEffectFile(onlyBad.c_str()); });
  EXPECT_FALSE(loaded);
  EXPECT_EQ(run.Names(), (std::vector<std::wstring>{L"Echo"}));
  told = boxes.Boxes();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].text.find(L"'..\\x'"), std::wstring::npos) << Narrow(told[0].text);
  EXPECT_NE(told[0].text.find(L"kept"), std::wstring::npos) << Narrow(told[0].text);

  // A stored chain (the registry's, or a sub-encoder's options) is read the same way.
  boxes.Clear();
  // The path part comes last in "x/..", so a check of the name's beginning alone would let it
  // through.
  run.LoadChain(L"-dspeffect1=\"Reverb=\" -dspeffect2=\"x/..=-z\"");
  EXPECT_EQ(run.Names(), (std::vector<std::wstring>{L"Reverb"}));
  told = boxes.Boxes();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].text.find(L"'x/..'"), std::wstring::npos) << Narrow(told[0].text);
  boxes.Clear();
  run.LoadChain(L"-dspeffect1=\"Reverb=\"");
  EXPECT_TRUE(boxes.Boxes().empty()) << "nothing refused, nothing said";
  EXPECT_TRUE(run.Ended());
}

namespace {

// Takes the place of the real shell so that no browser opens, and notes what was to be opened.
// Execute runs on the dialog's thread while the test thread reads, hence the lock.
class RecordingShell : public ShellServices {
 public:
  INT_PTR Execute(const wchar_t* file, const wchar_t*, int) override {
    std::lock_guard<std::mutex> lock(mutex);
    opened.push_back(file ? file : L"");
    // ShellExecute reports success with a value above 32, and 42 is one.
    return 42;
  }
  std::vector<std::wstring> Opened() {
    std::lock_guard<std::mutex> lock(mutex);
    return opened;
  }
  std::mutex mutex;
  std::vector<std::wstring> opened;
};

}  // namespace

TEST(EffectChainEditorWithoutEffects, TheSubMenuOnlyOffersToInstallEffectsAndOpensTheBuildsAddress) {
  RecordingShell shell;
  // The replacement is global, so the earlier services are kept and put back before shell goes out
  // of scope.
  ShellServices* previous = SetShellServices(&shell);
  EffectFolder onlyHidden;
  onlyHidden.AddEffect(L"_Hidden", true);
  trvtest::ScratchDir noDsps(L"trvnodsps");
  // Two ways to have nothing to offer: a DSPs folder with just a hidden effect, and no DSPs folder
  // at all.
  for (const std::wstring& programFolder : {onlyHidden.Path(), noDsps.Path()}) {
    EffectHostRun run(programFolder);
    ASSERT_NE(run.dialog, nullptr);
    SeenMenu seen = OpenMenu(run, true);
    EXPECT_EQ(seen.sub.texts, (std::vector<std::wstring>{L"Install DSP Effects Now..."}));
    // The id a first effect would have, so the command for 10000 has to tell the two situations
    // apart.
    EXPECT_EQ(seen.sub.ids, (std::vector<UINT>{10000}));
    Choose(run, 0);
    run.Rows();  // the command has run once the dialog answers again
    EXPECT_TRUE(run.Rows().empty()) << "no row is added";
    EXPECT_TRUE(run.Ended());
  }
  SetShellServices(previous);
  const std::wstring expected = TRV_EXPECTED_EFFECTS_URL;
  EXPECT_EQ(expected.rfind(L"https://", 0), 0u);
  // One opening for each of the two program folders.
  EXPECT_EQ(shell.Opened(), (std::vector<std::wstring>{expected, expected}));
  EXPECT_TRUE(onlyHidden.Calls().empty()) << "no effect was loaded";
}

TEST_F(EffectChainEditorTest, ARightClickInTheListOpensTheMenuOnlyWhileAddIsEnabled) {
  EffectHostRun run(folder.Path());
  ASSERT_NE(run.dialog, nullptr);
  HWND list = run.Host().list.listWindow;
  PostMessageW(list, WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
  ASSERT_TRUE(WaitUntil([] { return ShownMenus().size() == 1; })) << "a right click acts as Add";
  run.Key(VK_ESCAPE);
  ASSERT_TRUE(WaitUntil([] { return ShownMenus().empty(); }));
  EnableWindow(GetDlgItem(run.dialog, kEffectAddButtonId), FALSE);
  PostMessageW(list, WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
  // PressAdd posts the command itself, which a disabled button doesn't hold back, so the editor
  // has to check the button's state.
  run.PressAdd();
  // A menu would be on the screen by the time the dialog takes the next posted message.
  std::atomic<bool> reached{false};
  std::function<void()> mark = [&] { reached = true; };
  // Posted, not sent: posted messages are taken in order, behind the click and the command, while
  // a sent one could overtake them. The message carries the address of mark, so the wait below
  // also keeps mark alive until it has run.
  PostMessageW(run.dialog, apptest::EffectHostWindow::kRunMessage, 0, (LPARAM)&mark);
  ASSERT_TRUE(WaitUntil([&] { return reached.load(); }));
  EXPECT_TRUE(ShownMenus().empty());
  EXPECT_TRUE(run.Ended());
}
