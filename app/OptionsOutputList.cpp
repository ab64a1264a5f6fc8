// The options window's output location list: four commands that make a new
// value, then the recent values with their icons and coloured previews.
#include <shlobj.h>

#include "Dialogs.h"
#include "Naming.h"
#include "NamingDialog.h"
#include "OptionsWindow.h"
#include "Paths.h"
#include "Registry.h"
#include "CodecSettings.h"
#include "ShellIcons.h"
#include "SpecialFolders.h"

namespace {

const wchar_t kEditNaming[] = L"Edit Dynamic Naming";
const wchar_t kSourceFolders[] = L"Existing Source Folder(s)";
const wchar_t kSingleFolder[] = L"Single Folder";
const wchar_t kPreservePath[] = L"Preserve Source Path";

void AddEntryText(DrawList& look, int x, const XString& text, COLORREF colour) {
  DrawListTextElement label;
  label.x = x;
  label.y = (int32_t)(DL_CENTRE | DL_LESS_HALF_SIZE) | (int32_t)DL_NEGATIVE | 1;
  label.text = text;
  label.colour = colour;
  label.height = ScaleForDpi(13);
  look.AddText(label, 0);
}

// The preview's coloured runs: "_RGB_" separates them, and a run that
// begins with "-RGB-rrr-ggg-bbb" has that colour.
struct ColourRun {
  XString text;
  COLORREF colour = 0;
};

// The numbers must have three digits each, because fixed lengths are cut off.
// "-RGB-255-128-000Movie" loses 5 characters and gives 255, loses 4 and gives 128, loses 4 and
// gives 0, then loses 3 and leaves "Movie". A run without the prefix stays black.
void SplitColourRuns(const XString& display, XOwnedList<ColourRun>& runs) {
  XStringList pieces;
  SplitText(pieces, display.GetText(), L"_RGB_");
  // With no pieces the whole text becomes one run, so there is always a run to draw.
  if (pieces.count == 0) pieces.Add(display.GetText());
  for (int64_t i = 0; i < pieces.count; ++i) {
    XString run = *pieces.GetAt(i);
    ColourRun* made = runs.AddNew();
    if (run.CompareNoCase(L"-RGB-", 5) == 0) {
      run.DropLeft(5);
      const int r = run.ToInt32();
      run.DropLeft(4);
      const int g = run.ToInt32();
      run.DropLeft(4);
      const int b = run.ToInt32();
      run.DropLeft(3);
      // COLORREF holds red in the lowest byte: 255, 128, 0 becomes 0x0080FF.
      made->colour = (COLORREF)(r | g << 8 | b << 16);
    }
    made->text = run;
  }
}

}  // namespace

// Inserts at the top, so the command added last is the first one in the list.
void frmConvertToOpt::AddOutputMode(const wchar_t* text, bool separatorAfter,
                                    COLORREF textColour) {
  outputList.AddItem(text, 0);
  XDropListItem& item = *outputList.items.GetAt(0);
  AddDropListSelectionLook(item.look, 0xFFFFFF);
  AddEntryText(item.look, 8, text, textColour);
  if (separatorAfter) {
    DrawListLineElement line;
    line.colour = 0xC0C0C0;
    line.x1 = 2;
    line.y1 = line.y2 = (int32_t)(DL_FAR | DL_NEGATIVE) + 1;
    line.x2 = (int32_t)(DL_FAR | DL_NEGATIVE) + 2;
    item.look.AddLine(line, 0);
  }
}

void frmConvertToOpt::FillOutputList() {
  AddOutputMode(kPreservePath, true, 0x000080);
  AddOutputMode(kSingleFolder, false, 0x000080);
  AddOutputMode(kSourceFolders, false, 0x000080);
  AddOutputMode(kEditNaming, false, 0x000000);
  // Set before the first AddOutputLocation, which uses it as the insert position below the
  // commands.
  fixedOutputCount = 4;
  bool added = false;
  // Counts down because each value is inserted above the one before it, which leaves number 0 on
  // top. Values whose folder is missing are listed too.
  for (int n = 9; n >= 0; --n) {
    const XString value = RegReadString(LastFolderValueName(n).GetText(), nullptr, nullptr);
    if (value.IsEmpty()) continue;
    AddOutputLocation(value, false, false, false);
    added = true;
  }
  if (added) return;
  // Used only when no value is stored. If both folders exist the second call wins: it sits on top
  // and is selected.
  AddOutputLocation(GetSpecialFolder(CSIDL_COMMON_VIDEO), true, false, true);
  AddOutputLocation(GetSpecialFolder(CSIDL_MYVIDEO), true, false, true);
}

void frmConvertToOpt::BuildOutputLooks(XDropListItem& item, const XString& value) {
  AddDropListSelectionLook(item.look, 0xFFFFFF);
  IconHolder icon;
  // A value starting with two backslashes is not looked up; it gets the Windows folder's icon, as
  // does a value whose lookup gives none.
  if (value.CompareNoCase(L"\\\\", 2) != 0) LoadShellIcon(icon, value.GetText());
  if (!icon.icon) {
    wchar_t windows[MAX_PATH] = {};
    GetSystemWindowsDirectoryW(windows, MAX_PATH);
    LoadShellIcon(icon, windows);
  }
  if (icon.icon) {
    DrawListIconElement image;
    // The element gets its own copy, since the holder is local to this method.
    image.icon = CopyIcon(icon.icon);
    image.x = 4;
    image.y = (int32_t)(DL_CENTRE | DL_LESS_HALF_SIZE);
    item.look.AddIcon(image, 0);
  }
  XOwnedList<ColourRun> runs;
  SplitColourRuns(PathToDisplay(NamingTemplatePreview(value).GetText(), false), runs);
  int x = DialogUnitsToPixelsX(15, hwnd) + 4;
  HDC dc = GetDC(hwnd);
  FontHolder font;
  font.Create(nullptr, "Tahoma", ScaleForDpi(13), 0, false, false, false);
  for (int64_t i = 0; i < runs.GetCount(); ++i) {
    const ColourRun& run = *runs.GetAt(i);
    AddEntryText(item.look, x, run.text, run.colour);
    // Each run starts where the last one ended. The measuring font uses the same scaled height of
    // 13 as AddEntryText; if they differed, the runs would overlap or drift apart.
    x += font.MeasureText(dc, run.text.GetText(), false, 0);
  }
  font.Release();
  ReleaseDC(hwnd, dc);
  DrawListFillElement back;
  back.right = back.bottom = (int32_t)DL_FAR;
  back.colour = 0xFFFFFF;
  item.disabledLook.AddFillRect(back, 0);
  AddEntryText(item.disabledLook, 8, L"[Not Required]", 0x808080);
}

void frmConvertToOpt::AddOutputLocation(const XString& value, bool mustExist, bool select,
                                        bool appendFileName) {
  // Worked on as a copy, because callers may pass currentValue itself, which is assigned at the
  // end.
  XString s = value;
  // Tested before the naming part is added: "D:\Video" can exist, "D:\Video\{_._}[origfilename]"
  // is a template.
  if (mustExist && !PathExists(s)) return;
  if (appendFileName) {
    AddBackslash(s);
    s += L"{_._}[origfilename]";
  }
  // An equal value is removed first, so choosing it again moves it to the top instead of listing
  // it twice.
  for (int i = 0; i < outputList.GetCount(); ++i)
    if (outputList.GetItemText(i) == s) {
      outputList.RemoveItem(i);
      break;
    }
  outputList.AddItem(s.GetText(), fixedOutputCount);
  BuildOutputLooks(*outputList.items.GetAt(fixedOutputCount), s);
  if (!select) return;
  outputList.SetText(s.GetText());
  outputList.currentValue = s;
}

void frmConvertToOpt::_CmbOutToFolder::OnChanged() {
  const XString picked = GetText(false);
  XString folder;
  if (picked == kSourceFolders) {
    owner->AddOutputLocation(L"[origdrive]{_._}[origpath]\\[origfilename]", false, true, false);
  } else if (picked == kSingleFolder || picked == kPreservePath) {
    if (!BrowseForFolder(folder, L"Trevalo: Select Output Folder", combo)) {
      // The list still shows the command's text after a cancelled browse; adding the current value
      // again puts it back as the selection.
      owner->AddOutputLocation(currentValue, false, true, false);
      return;
    }
    if (picked == kSingleFolder) {
      owner->AddOutputLocation(folder, false, true, true);
      return;
    }
    AddBackslash(folder);
    // For "D:\Out" the value becomes "D:\Out\{_._}[origpath]\[origfilename]".
    folder += L"{_._}[origpath]\\[origfilename]";
    owner->AddOutputLocation(folder, false, true, false);
  } else if (picked == kEditNaming) {
    // The dialog gets a copy, and whatever that holds afterwards is selected in place of the
    // command's text.
    XString copy = currentValue;
    dlgNaming naming(combo, copy);
    owner->AddOutputLocation(copy, false, true, false);
  } else {
    currentValue = picked;
  }
}
