#include "PageHelpButton.h"

#include <initializer_list>

#include "OptionString.h"
#include "Paths.h"
#include "ShellOpen.h"
#include "XWindow.h"

namespace {

// One frame: the dialog face with the icon drawn over it at the frame size.
void DrawIconFrame(HDC dc, int left, int size, int iconId) {
  RECT r = {left, 0, left + size, size};
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  HICON icon = (HICON)LoadImageW(XWindow::Module(), MAKEINTRESOURCEW(iconId), IMAGE_ICON, size,
                                 size, 0);
  if (!icon) return;
  DrawIconEx(dc, left, 0, icon, size, size, 0, nullptr, DI_NORMAL);
  DestroyIcon(icon);
}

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

int HelpButtonSize() {
  static const int sizes[] = {20, 25, 30, 40, 60};
  return sizes[ScreenScaleTier()];
}

void AddHelpButton(XButtonGroup& group, PageHelpButton& button, int x, int y) {
  const int size = HelpButtonSize();
  HDC screen = GetDC(nullptr);
  button.image.Create(screen, size * 3, size);
  ReleaseDC(nullptr, screen);
  if (button.image.memDC) {
    DrawIconFrame(button.image.memDC, 0, size, kHelpIconNormal);
    DrawIconFrame(button.image.memDC, size, size, kHelpIconPressed);
    DrawIconFrame(button.image.memDC, size * 2, size, kHelpIconHot);
  }
  XButtonLook look;
  look.x = x;
  look.y = y;
  look.text = L"Help";
  look.toolTipText = L"Displays help for the Codec";
  look.style = 3;
  group.AddImageButton(&button, look, 0);
}
