#pragma once
// The help button of both settings pages: a square button in the page's
// button group whose click opens a help document of the program folder.
#include <windows.h>

#include "XButton.h"
#include "XString.h"

// Icons of the button's normal, pressed and hot looks.
constexpr int kHelpIconNormal = 117;
constexpr int kHelpIconPressed = 118;
constexpr int kHelpIconHot = 119;

class PageHelpButton : public XButton {
 public:
  XString helpFile;  // relative to the host program's folder

  void OnClick(int button) override;
};

// Adds the button to the group (whose owner is the page) at (x, y) pixels.
void AddHelpButton(XButtonGroup& group, PageHelpButton& button, int x, int y);
// The button's side for the screen scale: 20, 25, 30, 40 or 60 pixels.
int HelpButtonSize();
// A help file named by a description may be opened only when it is a
// document (.htm, .html, .chm, .txt) inside the program folder: true and its
// full path then, false for anything that could start a program or reach
// outside (absolute paths, "..", drive or stream colons, other types).
bool ResolveHelpFile(const XString& programFolder, const XString& helpFile, XString& path);
