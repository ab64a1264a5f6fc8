/*
 * Builds the help button and opens its document when it is clicked. A click fetches the program
 * folder, has the relative file name checked and joined to it, and reaches the shell only if that
 * check succeeds; otherwise the click does nothing. The file name is read at each click, so it may
 * be set after the button has joined its group.
 */
#include "PageHelpButton.h"

#include <initializer_list>

#include "OptionString.h"
#include "Paths.h"
#include "ShellOpen.h"
#include "XWindow.h"

namespace {

bool HasDocumentExtension(const XString& path) {
  XString ext;
  GetExtension(path, ext);
  for (const wchar_t* allowed : {L".htm", L".html", L".chm", L".txt"})
    if (ext.CompareNoCase(allowed) == 0) return true;
  return false;
}

// Every piece between separators is a plain name: no "..", nothing empty
// (which a leading or doubled separator would give).
bool HasOnlyPlainComponents(const XString& relative) {
  XStringList parts;
  XString unified = relative;
  // Both slash forms must separate, or "docs/../a.htm" would pass as one piece instead of being
  // refused at its "..".
  unified.Replace(L"/", L"\\");
  SplitText(parts, unified.GetText(), L"\\");
  if (parts.count == 0) return false;
  for (int64_t i = 0; i < parts.count; ++i) {
    const XString& part = *parts.GetAt(i);
    if (part.IsEmpty() || part == L".." || part == L".") return false;
  }
  return true;
}

}  // namespace

bool ResolveHelpFile(const XString& programFolder, const XString& helpFile, XString& path) {
  // Cleared first, so a refused name leaves the result empty. The result must therefore not be the
  // same object as either input.
  path = L"";
  if (helpFile.IsEmpty() || helpFile.FindChar(L':') > 0) return false;
  if (!HasOnlyPlainComponents(helpFile) || !HasDocumentExtension(helpFile)) return false;
  path = programFolder;
  AddBackslash(path);
  path += helpFile;
  return true;
}

void PageHelpButton::OnClick(int) {
  XString folder, path;
  GetProgramFolder(folder);
  if (ResolveHelpFile(folder, helpFile, path)) OpenWithShell(path.GetText());
}

int HelpButtonSize() { return IconButtonSide(); }

void AddHelpButton(XButtonGroup& group, PageHelpButton& button, int x, int y) {
  // The strip is drawn with the side that HelpButtonSize reports, so a page that lays out by that
  // function matches the picture.
  BuildIconButtonStrip(button.image, HelpButtonSize(), kHelpIconNormal, kHelpIconPressed,
                       kHelpIconHot);
  XButtonLook look;
  look.x = x;
  look.y = y;
  look.text = L"Help";
  look.toolTipText = L"Displays help for the Codec";
  look.style = 3;
  group.AddImageButton(&button, look, 0);
}
