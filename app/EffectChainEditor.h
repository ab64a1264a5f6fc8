#pragma once
// The options window's effect chain: the rows of its value list as a chain
// text and back.
#include <windows.h>
#include <cstdint>

#include "XString.h"
#include "XValueList.h"

class EffectChainEditor {
 public:
  // The list belongs to the owner window; the editor only fills and reads it.
  void Attach(HWND ownerWindow, XValueList* list, const XString& programFolder);
  void Detach();

  // The chain text of the rows, and the rows of a chain text.
  XString BuildEffectChain() const;
  void LoadEffectChain(const XString& chain);

  // The list's own hook and the area's commands; handled set when claimed.
  LRESULT OnOwnerMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                         uint32_t* handled);
  // A dropped ".dspeffect" file: its chain replaces the rows. False for other files.
  bool AddDroppedEffectFile(const XString& path);

 private:
  HWND owner_ = nullptr;
  XValueList* list_ = nullptr;
  XString programFolder_;
};
