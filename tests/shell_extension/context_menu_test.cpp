// The context menu as the file manager drives it: Initialize with its data
// object, QueryContextMenu into a real menu, GetCommandString, and
// InvokeCommand, which starts the main program beside the server with a
// list file of the selected paths.
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "ContextMenu.h"
#include "TempFile.h"
#include "XWindow.h"

namespace {

using sarnettest::CreateShell;
using sarnettest::Ref;

class ContextMenu : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(S_OK, CreateShell(IID_IContextMenu, menu_.Out())); }

  // count files name0.mp4 ... in a fresh folder, selected in that order.
  std::vector<std::wstring> MakeFiles(int count, const wchar_t* stem = L"clip") {
    std::vector<std::wstring> paths;
    for (int i = 0; i < count; ++i) {
      // Not in name order, so that the list's order can only come from the selection.
      std::wstring path = dir_ / (stem + std::to_wstring((i * 3) % 5) + L" é.mp4");
      EXPECT_TRUE(trvtest::WriteBytes(path, "x"));
      paths.push_back(path);
    }
    return paths;
  }

  void Select(const std::vector<std::wstring>& paths) {
    Ref<IShellExtInit> init;
    ASSERT_EQ(S_OK, menu_->QueryInterface(IID_IShellExtInit, init.Out()));
    Ref<IDataObject> data;
    ASSERT_TRUE(sarnettest::DataObjectFor(paths, data));
    ASSERT_EQ(S_OK, init->Initialize(nullptr, data.Get(), nullptr));
  }

  HRESULT Invoke(LPCSTR verb) {
    CMINVOKECOMMANDINFO info = {sizeof info};
    info.lpVerb = verb;
    info.nShow = SW_SHOWNORMAL;
    return menu_->InvokeCommand(&info);
  }

  Ref<IContextMenu> menu_;
  trvtest::ScratchDir dir_{L"sarnetmenu"};
};

// The expected list file: each path in UTF-16LE followed by CR LF.
std::string ListBytes(const std::vector<std::wstring>& paths) {
  std::wstring text;
  for (const std::wstring& p : paths) text += p + L"\r\n";
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

// The list file's path inside a recorded command line, which must be the
// main program beside the server, quoted, then -list_to_conv="<list>".
std::wstring ListFileOf(const std::wstring& commandLine) {
  const std::wstring head = L"\"" + sarnettest::ServerFolder() + L"Halberon.exe\" -list_to_conv=\"";
  if (commandLine.compare(0, head.size(), head) != 0 || commandLine.back() != L'"')
    return std::wstring();
  return commandLine.substr(head.size(), commandLine.size() - head.size() - 1);
}

void ExpectLaunchOf(const std::vector<DWORD>& before, const std::vector<std::wstring>& files) {
  sarnettest::LaunchRecord record;
  ASSERT_TRUE(sarnettest::WaitForNewLaunch(before, record));
  const std::wstring list = ListFileOf(record.commandLine);
  ASSERT_FALSE(list.empty()) << record.commandLine;
  std::wstring name = list.substr(list.find_last_of(L'\\') + 1);
  EXPECT_EQ(GetTempFolder().GetText(), list.substr(0, list.size() - name.size()));
  EXPECT_EQ(0, name.compare(0, 3, L"TrS")) << name;
  EXPECT_EQ(ListBytes(files), record.list);
}

int ExpectedBitmapWidth() {
  const int widths[] = {12, 15, 18, 24, 36};
  return widths[ScreenScaleTier()];
}

void ExpectConvertItemAt(HMENU menu, int position, UINT id) {
  wchar_t text[64] = {};
  ASSERT_GT(GetMenuStringW(menu, position, text, 64, MF_BYPOSITION), 0);
  EXPECT_STREQ(L"Convert To", text);
  EXPECT_EQ(id, GetMenuItemID(menu, position));
  MENUITEMINFOW item = {sizeof item};
  item.fMask = MIIM_CHECKMARKS;
  ASSERT_TRUE(GetMenuItemInfoW(menu, position, TRUE, &item));
  EXPECT_EQ(nullptr, item.hbmpChecked);
  ASSERT_NE(nullptr, item.hbmpUnchecked);
  BITMAP picture = {};
  ASSERT_TRUE(GetObjectW(item.hbmpUnchecked, sizeof picture, &picture));
  EXPECT_EQ(ExpectedBitmapWidth(), picture.bmWidth);
  EXPECT_EQ(ExpectedBitmapWidth(), picture.bmHeight);
}

TEST_F(ContextMenu, AddsOneItemForOneOrFiveFiles) {
  for (int count : {1, 5}) {
    SCOPED_TRACE(count);
    Select(MakeFiles(count, count == 1 ? L"one" : L"five"));
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1, L"Open");
    AppendMenuW(menu, MF_STRING, 2, L"Properties");
    HRESULT hr = menu_->QueryContextMenu(menu, 1, 100, 200, CMF_NORMAL);
    EXPECT_EQ(MAKE_HRESULT(SEVERITY_SUCCESS, FACILITY_NULL, 1), hr);
    ASSERT_EQ(3, GetMenuItemCount(menu));
    ExpectConvertItemAt(menu, 1, 100);
    EXPECT_EQ(2u, GetMenuItemID(menu, 2));
    DestroyMenu(menu);
  }
}

// The id range the file manager gives includes both ends; the item goes in
// only when its id fits, and the result counts what went in.
TEST_F(ContextMenu, AddsTheItemOnlyWhenItsIdFitsAndNotForDefaultOnly) {
  struct Case {
    UINT first, last, flags;
    int added;
  } cases[] = {{100, 200, CMF_NORMAL, 1},     {100, 100, CMF_NORMAL, 1},
               {101, 100, CMF_NORMAL, 0},     {0x7FFF, 0x7FFE, CMF_NORMAL, 0},
               {100, 200, CMF_DEFAULTONLY, 0}};
  Select(MakeFiles(5));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " flags " << c.flags);
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1, L"Open");
    EXPECT_EQ(MAKE_HRESULT(SEVERITY_SUCCESS, FACILITY_NULL, c.added),
              menu_->QueryContextMenu(menu, 0, c.first, c.last, c.flags));
    ASSERT_EQ(1 + c.added, GetMenuItemCount(menu));
    if (c.added) ExpectConvertItemAt(menu, 0, c.first);
    EXPECT_EQ(1u, GetMenuItemID(menu, c.added));
    DestroyMenu(menu);
  }
}

TEST(MenuBitmap, FollowsTheScreenScale) {
  struct Case {
    int scale, resource;
  } cases[] = {{100, 201}, {124, 201}, {125, 202}, {149, 202}, {150, 203},
               {199, 203}, {200, 204}, {299, 204}, {300, 205}, {400, 205}};
  for (const Case& c : cases) EXPECT_EQ(c.resource, MenuBitmapForScale(c.scale)) << c.scale;
}

// Command index x kind x buffer size, as the file manager asks.
struct CommandStringCase {
  UINT_PTR index;
  UINT kind;
  UINT size;
  HRESULT result;
  const wchar_t* text;  // what the buffer holds; null: the buffer is untouched
};

class CommandStrings : public ::testing::TestWithParam<CommandStringCase> {};

TEST_P(CommandStrings, AreCopiedIntoTheBufferAsFarAsItReaches) {
  const CommandStringCase& c = GetParam();
  Ref<IContextMenu> menu;
  ASSERT_EQ(S_OK, CreateShell(IID_IContextMenu, menu.Out()));
  const bool wide = (c.kind & GCS_UNICODE) != 0;
  std::vector<char> buffer(256, '#');
  EXPECT_EQ(c.result, menu->GetCommandString(c.index, c.kind, nullptr, buffer.data(), c.size));
  if (!c.text) {
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](char b) { return b == '#'; }));
    return;
  }
  const std::wstring expected = c.text;
  if (wide) {
    const wchar_t* got = reinterpret_cast<const wchar_t*>(buffer.data());
    EXPECT_EQ(expected, std::wstring(got));
    EXPECT_EQ('#', buffer[(expected.size() + 1) * 2]);
  } else {
    EXPECT_EQ(trvtest::Narrow(expected), std::string(buffer.data()));
    EXPECT_EQ('#', buffer[expected.size() + 1]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandStrings,
    ::testing::Values(
        CommandStringCase{0, GCS_VERBA, 64, S_OK, L"Convert_ToV"},
        CommandStringCase{0, GCS_VERBW, 64, S_OK, L"Convert_ToV"},
        CommandStringCase{0, GCS_HELPTEXTA, 64, S_OK, L"Trevalo: Convert Video File(s) to..."},
        CommandStringCase{0, GCS_HELPTEXTW, 64, S_OK, L"Trevalo: Convert Video File(s) to..."},
        CommandStringCase{1, GCS_VERBA, 64, S_OK, L"Edit_IDTagV"},
        CommandStringCase{1, GCS_VERBW, 64, S_OK, L"Edit_IDTagV"},
        CommandStringCase{1, GCS_HELPTEXTA, 64, S_OK, L"Trevalo: Edit Audio ID Tag(s)"},
        CommandStringCase{1, GCS_HELPTEXTW, 64, S_OK, L"Trevalo: Edit Audio ID Tag(s)"},
        // Ten characters of room: nine and the NUL.
        CommandStringCase{0, GCS_HELPTEXTA, 10, S_OK, L"Trevalo: "},
        CommandStringCase{0, GCS_HELPTEXTW, 10, S_OK, L"Trevalo: "},
        CommandStringCase{1, GCS_VERBW, 10, S_OK, L"Edit_IDTa"},
        CommandStringCase{0, GCS_VERBA, 12, S_OK, L"Convert_ToV"},
        CommandStringCase{0, GCS_VERBA, 11, S_OK, L"Convert_To"},
        CommandStringCase{0, GCS_VERBW, 1, S_OK, L""},
        // No room at all: nothing written, not even the NUL.
        CommandStringCase{0, GCS_VERBA, 0, S_OK, nullptr},
        CommandStringCase{0, GCS_HELPTEXTW, 0, S_OK, nullptr},
        // Validation requests copy nothing.
        CommandStringCase{0, GCS_VALIDATEA, 64, S_OK, nullptr},
        CommandStringCase{1, GCS_VALIDATEW, 64, S_OK, nullptr},
        // Other commands have no strings.
        CommandStringCase{2, GCS_VERBA, 64, E_INVALIDARG, nullptr},
        CommandStringCase{2, GCS_HELPTEXTW, 64, E_INVALIDARG, nullptr},
        CommandStringCase{100, GCS_VERBW, 10, E_INVALIDARG, nullptr}));

TEST_F(ContextMenu, ConvertByIndexLaunchesWithTheFilesInTheirOrder) {
  const std::vector<std::wstring> files = MakeFiles(5);
  Select(files);
  const std::vector<DWORD> before = sarnettest::CompletedLaunches();
  ASSERT_EQ(S_OK, Invoke(MAKEINTRESOURCEA(0)));
  ExpectLaunchOf(before, files);
}

TEST_F(ContextMenu, ConvertByVerbLaunchesOtherLetterCasesAreRefused) {
  const std::vector<std::wstring> files = MakeFiles(2);
  Select(files);
  EXPECT_EQ(E_INVALIDARG, Invoke("convert_tov"));
  EXPECT_EQ(E_INVALIDARG, Invoke("CONVERT_TOV"));
  EXPECT_EQ(E_INVALIDARG, Invoke(MAKEINTRESOURCEA(2)));
  EXPECT_EQ(E_INVALIDARG, Invoke(""));
  const std::vector<DWORD> before = sarnettest::CompletedLaunches();
  ASSERT_EQ(S_OK, Invoke("Convert_ToV"));
  ExpectLaunchOf(before, files);
}

// The tag command is answered but does nothing; without a selection the
// convert command starts nothing either. Each is followed by a real launch,
// which must be the only new one.
TEST_F(ContextMenu, TheTagCommandAndAnEmptySelectionLaunchNothing) {
  Select(MakeFiles(1, L"tag"));
  const std::vector<DWORD> before = sarnettest::CompletedLaunches();
  EXPECT_EQ(S_OK, Invoke("Edit_IDTagV"));
  EXPECT_EQ(S_OK, Invoke(MAKEINTRESOURCEA(1)));

  Ref<IShellExtInit> init;
  ASSERT_EQ(S_OK, menu_->QueryInterface(IID_IShellExtInit, init.Out()));
  EXPECT_EQ(E_INVALIDARG, init->Initialize(nullptr, nullptr, nullptr));
  EXPECT_EQ(S_OK, Invoke(MAKEINTRESOURCEA(0)));

  const std::vector<std::wstring> files = MakeFiles(1, L"after");
  Select(files);
  ASSERT_EQ(S_OK, Invoke(MAKEINTRESOURCEA(0)));
  ExpectLaunchOf(before, files);
  std::vector<DWORD> now = sarnettest::CompletedLaunches();
  EXPECT_EQ(before.size() + 1, now.size());
}

// A verb text above 4 GB whose address has a zero in bits 16 to 31 is still
// a verb, not the index in its low word.
TEST_F(ContextMenu, AVerbAtAnyAddressIsReadAsAVerb) {
  char* page = nullptr;
  for (uintptr_t base = 0x100000000ull; !page && base < 0x4000000000ull; base += 0x100000000ull)
    page = static_cast<char*>(VirtualAlloc(reinterpret_cast<void*>(base), 0x10000,
                                           MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(nullptr, page);
  char* verb = page + 0x20;
  ASSERT_EQ(0u, (reinterpret_cast<uintptr_t>(verb) >> 16) & 0xFFFF);
  strcpy(verb, "Convert_ToV");

  const std::vector<std::wstring> files = MakeFiles(3);
  Select(files);
  const std::vector<DWORD> before = sarnettest::CompletedLaunches();
  EXPECT_EQ(S_OK, Invoke(verb));
  ExpectLaunchOf(before, files);
  strcpy(verb, "Nothing");
  EXPECT_EQ(E_INVALIDARG, Invoke(verb));
  VirtualFree(page, 0, MEM_RELEASE);
}

}  // namespace

namespace {

std::vector<std::wstring> ListFilesInTemp() {
  std::vector<std::wstring> names;
  for (const trvtest::FoundEntry& entry :
       trvtest::FindEntries(std::wstring(GetTempFolder().GetText()) + L"TrS*.tmp"))
    names.push_back(entry.name);
  return names;
}

// Without a main program beside the server (the second copy has none), the
// user is told and the list file goes again.
TEST(LaunchFailure, SaysSoAndLeavesNoListFile) {
  trvtest::ScratchDir dir(L"sarnetnoprog");
  const std::wstring file = dir / L"lonely.mp4";
  ASSERT_TRUE(trvtest::WriteBytes(file, "x"));
  Ref<IContextMenu> menu;
  ASSERT_EQ(S_OK, sarnettest::CreateRealProbeShell(IID_IContextMenu, menu.Out()));
  Ref<IShellExtInit> init;
  ASSERT_EQ(S_OK, menu->QueryInterface(IID_IShellExtInit, init.Out()));
  Ref<IDataObject> data;
  ASSERT_TRUE(sarnettest::DataObjectFor({file}, data));
  ASSERT_EQ(S_OK, init->Initialize(nullptr, data.Get(), nullptr));
  const std::vector<std::wstring> listsBefore = ListFilesInTemp();

  HRESULT invoked = E_UNEXPECTED;
  std::thread invoker([&] {
    CMINVOKECOMMANDINFO info = {sizeof info};
    info.lpVerb = "Convert_ToV";
    invoked = menu->InvokeCommand(&info);
  });
  HWND box = nullptr;
  for (DWORD start = GetTickCount(); !box && GetTickCount() - start < 60000; Sleep(20))
    box = FindWindowW(L"#32770", L"Trevalo Halberon");
  if (box) {
    // The box is found as soon as it exists; its text follows.
    wchar_t text[128] = {};
    for (DWORD start = GetTickCount(); !text[0] && GetTickCount() - start < 10000; Sleep(20))
      GetDlgItemTextW(box, 0xFFFF, text, 128);
    EXPECT_STREQ(L"Error running Halberon", text);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  }
  invoker.join();
  ASSERT_NE(nullptr, box);
  EXPECT_EQ(S_OK, invoked);
  EXPECT_EQ(listsBefore, ListFilesInTemp());
}

}  // namespace
