// The small rules of the installer's windows and of container installs.
#include "InstallerTables.h"

#include <cwchar>

// Computes the texts, sizes and choices of the windows from the arguments alone, without touching
// the installer's state. For a container, ChooseVariant decides once which variants run and
// EntryRuns applies that choice to an entry. String positions count from 1 and 0 means not found,
// which the index arithmetic relies on.
const wchar_t kForceMarker[] = L"{force32bitinstallif}";

namespace {

void DropTrailingBackslashes(XString& text) {
  while (!text.IsEmpty() && text.GetAt(XSTR_LAST) == L'\\') text.DropRight(1);
}

// A dot counts only after the last backslash: "setup.exe" gives "setup", while "a.b\setup" stays
// whole.
XString WithoutExtension(const XString& name) {
  int dot = name.ReverseFindChar(L'.');
  int slash = name.ReverseFindChar(L'\\');
  return dot > slash ? name.Left(dot - 1) : name;
}

}  // namespace

// With "D:\Apps" chosen and "C:\Programs\Foo\" shown, the result is "D:\Apps\Foo\".
XString ComposeChosenFolder(const wchar_t* chosen, const XString& shownFolder) {
  XString result(chosen);
  if (result.IsEmpty() || result.GetAt(XSTR_LAST) != L'\\') result += L"\\";
  XString shown = shownFolder;
  DropTrailingBackslashes(shown);
  int slash = shown.ReverseFindChar(L'\\');
  XString last = slash ? shown.From(slash + 1) : shown;
  if (shownFolder.FindChar(L'\\') && !last.IsEmpty() && last.GetAt(1) != L'<') {
    result += last;
    result += L"\\";
  }
  return result;
}

XString SizeRequirementText(uint64_t totalSizeKiB, uint64_t freeMB) {
  uint64_t required = totalSizeKiB / 1024;
  if (required < 1) required = 1;
  // GB is used only while its number still exceeds the required one: 5000 MB free reads "4 GB"
  // against 3 MB required, but "5000 MB" against 10.
  bool inGb = freeMB > 4000 && freeMB / 1024 > required;
  XString text;
  text.Format(L"%d MB Required, %d %s Free", int(required), int(inGb ? freeMB / 1024 : freeMB),
              inGb ? L"GB" : L"MB");
  return text;
}

bool ApplyBangRule(XString& label) {
  if (label.IsEmpty() || label.GetAt(XSTR_LAST) != L'!') return true;
  label.DropRight(1);
  return false;
}

XString CountdownText(int seconds) {
  if (seconds <= 0) return XString(L"Rebooting now...");
  XString text;
  text.Format(L"Automatic reboot in %d second%s", seconds, seconds == 1 ? L"" : L"s");
  return text;
}

// The unsigned difference stays right when the tick counter wraps; 12500 ms elapsed leaves 40 - 12
// = 28.
int CountdownLeft(uint32_t startTick, uint32_t now) { return 40 - int((now - startTick) / 1000); }

VariantChoice ChooseVariant(bool has64, bool forceAsked, bool isWow64, bool messageForce) {
  VariantChoice c;
  if (!has64) return c;
  if (forceAsked) {
    c.use32 = true, c.use64 = false, c.passForce = true;
  } else if (!isWow64) {
    c.use32 = true, c.use64 = false, c.passForce = false;
  } else {
    c.use32 = false, c.use64 = true, c.passForce = false;
  }
  // Comes last because a message's force test overrides the choice made for 64-bit Windows.
  if (messageForce) c.use32 = true, c.use64 = false, c.passForce = true;
  return c;
}

bool IsSetupEntry(const XString& entryName) {
  return WithoutExtension(entryName).CompareNoCase(L"setup") == 0;
}

bool Is64BitEntry(const XString& entryName) { return entryName.Find(L"__BNW_WIN64") != 0; }

bool EntryRuns(const XString& entryName, bool has64, const VariantChoice& choice) {
  if (IsSetupEntry(entryName)) return false;
  if (!has64) return true;
  return Is64BitEntry(entryName) ? choice.use64 : choice.use32;
}

// N markers give N + 1 pieces; a text that ends with the marker ends with an empty piece.
XStringList SplitAtForceMarker(const XString& text) {
  XStringList pieces;
  const int markerLength = int(wcslen(kForceMarker));
  int from = 1;
  for (;;) {
    int at = text.Find(kForceMarker, from);
    if (!at) break;
    pieces.Add(at > from ? text.Mid(from, at - 1) : XString());
    from = at + markerLength;
  }
  pieces.Add(from <= text.GetLength() ? text.From(from) : XString());
  return pieces;
}

int ScaleStep(int dpi) {
  // 120 dpi gives exactly 125 and so step 1; 119 dpi gives 123 and step 0.
  int scale = 100 * dpi / 96;
  if (scale < 125) return 0;
  if (scale < 150) return 1;
  if (scale < 200) return 2;
  if (scale < 300) return 3;
  return 4;
}

int ResultIconSize(int dpi) {
  static const int kSizes[] = {75, 94, 112, 150, 256};
  return kSizes[ScaleStep(dpi)];
}

int RowIconSize(int dpi) {
  static const int kSizes[] = {16, 20, 24, 32, 48};
  return kSizes[ScaleStep(dpi)];
}
