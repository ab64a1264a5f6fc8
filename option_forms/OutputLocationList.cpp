// The option forms' output location list.
#include "OutputLocationList.h"

#include <shlobj.h>

#include "Dialogs.h"
#include "Naming.h"
#include "NamingDialog.h"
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

// The label is centred vertically through the position flags, while x is an offset from the left
// that the caller has already scaled or measured.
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

// Each run's text is stored without its colour prefix, and a run without one keeps the default
// black. The three components must have three digits each, because the cuts are of fixed length:
// "-RGB-255-128-000abc" loses 5 characters and reads 255, loses 4 and reads 128, loses 4 and reads
// 0, then loses 3 and leaves "abc".
void SplitColourRuns(const XString& display, XOwnedList<ColourRun>& runs) {
  XStringList pieces;
  SplitText(pieces, display.GetText(), L"_RGB_");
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
      // A COLORREF keeps red in its low byte, so 255, 128, 0 becomes 0x0080FF.
      made->colour = (COLORREF)(r | g << 8 | b << 16);
    }
    made->text = run;
  }
}

}  // namespace

// Each call inserts at index 0, so the commands appear in the reverse of the order in which they
// are added.
void OutputLocationList::AddOutputMode(const wchar_t* text, bool separatorAfter,
                                    COLORREF textColour) {
  AddItem(text, 0);
  XDropListItem& item = *items.GetAt(0);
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

// The owner is stored first because BuildLooks measures with it. The command added first, Preserve
// Source Path, ends up lowest, so its separator line divides the commands from the history.
void OutputLocationList::AttachAndFill(HWND ownerForm, HWND comboWindow) {
  owner_ = ownerForm;
  Attach(comboWindow);
  AddOutputMode(kPreservePath, true, 0x000080);
  AddOutputMode(kSingleFolder, false, 0x000080);
  AddOutputMode(kSourceFolders, false, 0x000080);
  AddOutputMode(kEditNaming, false, 0x000000);
  // Must be set before the first AddOutputLocation, which inserts at this index to stay below the
  // commands.
  fixedOutputCount = 4;
  bool added = false;
  // Counting down leaves value 0 on top, since each insertion pushes the earlier ones down.
  for (int n = 9; n >= 0; --n) {
    const XString value = RegReadString(LastFolderValueName(n).GetText(), nullptr, nullptr);
    if (value.IsEmpty()) continue;
    AddOutputLocation(value, false, false, false);
    added = true;
  }
  if (added) return;
  // With no history, each videos folder is listed only if it exists, and each one listed is also
  // selected, so the last one added ends on top and current.
  AddOutputLocation(GetSpecialFolder(CSIDL_COMMON_VIDEO), true, false, true);
  AddOutputLocation(GetSpecialFolder(CSIDL_MYVIDEO), true, false, true);
}

void OutputLocationList::BuildLooks(XDropListItem& item, const XString& value) {
  AddDropListSelectionLook(item.look, 0xFFFFFF);
  IconHolder icon;
  // For a path that starts with two backslashes the shell is not asked; it gets the Windows
  // folder's icon below, as does a value for which no icon was loaded.
  if (value.CompareNoCase(L"\\\\", 2) != 0) LoadShellIcon(icon, value.GetText());
  if (!icon.icon) {
    wchar_t windows[MAX_PATH] = {};
    GetSystemWindowsDirectoryW(windows, MAX_PATH);
    LoadShellIcon(icon, windows);
  }
  if (icon.icon) {
    DrawListIconElement image;
    // The list element gets an icon handle of its own, apart from the local holder's.
    image.icon = CopyIcon(icon.icon);
    image.x = 4;
    image.y = (int32_t)(DL_CENTRE | DL_LESS_HALF_SIZE);
    item.look.AddIcon(image, 0);
  }
  XOwnedList<ColourRun> runs;
  SplitColourRuns(PathToDisplay(NamingTemplatePreview(value).GetText(), false), runs);
  int x = XWindow::DialogUnitsToPixelsX(15, owner_) + 4;
  HDC dc = GetDC(owner_);
  // This font only measures. Its height must match the one AddEntryText sets, or the coloured runs
  // would overlap or drift apart.
  FontHolder font;
  font.Create(nullptr, "Tahoma", ScaleForDpi(13), 0, false, false, false);
  for (int64_t i = 0; i < runs.GetCount(); ++i) {
    const ColourRun& run = *runs.GetAt(i);
    AddEntryText(item.look, x, run.text, run.colour);
    x += font.MeasureText(dc, run.text.GetText(), false, 0);
  }
  font.Release();
  ReleaseDC(owner_, dc);
  DrawListFillElement back;
  back.right = back.bottom = (int32_t)DL_FAR;
  back.colour = 0xFFFFFF;
  item.disabledLook.AddFillRect(back, 0);
  AddEntryText(item.disabledLook, 8, L"[Not Required]", 0x808080);
}

// The existence test comes before the template is appended, because the finished value is no real
// path: "D:\Out" becomes "D:\Out\{_._}[origfilename]". An equal entry is removed first, so adding
// a known value moves it to the top.
void OutputLocationList::AddOutputLocation(const XString& value, bool mustExist, bool select,
                                        bool appendFileName) {
  XString s = value;
  if (mustExist && !PathExists(s)) return;
  if (appendFileName) {
    AddBackslash(s);
    s += L"{_._}[origfilename]";
  }
  for (int i = 0; i < GetCount(); ++i)
    if (GetItemText(i) == s) {
      RemoveItem(i);
      break;
    }
  AddItem(s.GetText(), fixedOutputCount);
  BuildLooks(*items.GetAt(fixedOutputCount), s);
  if (!select) return;
  SetText(s.GetText());
  currentValue = s;
}

void OutputLocationList::OnChanged() {
  const XString picked = GetText(false);
  XString folder;
  if (picked == kSourceFolders) {
    AddOutputLocation(L"[origdrive]{_._}[origpath]\\[origfilename]", false, true, false);
  } else if (picked == kSingleFolder || picked == kPreservePath) {
    // On cancel the current value is added again and selected, which replaces the command's text
    // in the combo.
    if (!BrowseForFolder(folder, L"Trevalo: Select Output Folder", combo)) {
      AddOutputLocation(currentValue, false, true, false);
      return;
    }
    if (picked == kSingleFolder) {
      AddOutputLocation(folder, false, true, true);
      return;
    }
    AddBackslash(folder);
    folder += L"{_._}[origpath]\\[origfilename]";
    AddOutputLocation(folder, false, true, false);
  } else if (picked == kEditNaming) {
    // A result of 0 or less drops the edit and selects the previous value again.
    dlgNaming naming(currentValue, namingDialogId);
    const bool edited = naming.ShowModal(combo) > 0;
    AddOutputLocation(edited ? naming.templateText : currentValue, false, true, false);
  } else {
    currentValue = picked;
  }
}

// The number advances only for values written, so skipping the selected one leaves no gap: with A,
// B, C listed and B selected, A gets 0 and C gets 1.
void OutputLocationList::WriteHistory() const {
  const XString current = GetText(false);
  int n = 0;
  for (int i = fixedOutputCount; i < GetCount(); ++i) {
    const XString text = GetItemText(i);
    if (text == current) continue;
    RegWriteString(text.GetText(), LastFolderValueName(n++).GetText(), nullptr, nullptr);
  }
}
