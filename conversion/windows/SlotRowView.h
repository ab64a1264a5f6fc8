#pragma once
// The conversion window's row of one encoder slot: its label and status
// controls and the place of its bar. The slot holds what its row should show
// (whether it is in use, its status text, its percent); the view brings the
// controls up to date with that, and the window paints the bar where the
// view says. UI thread only.
#include <windows.h>

#include <cstdint>

#include "EncoderSlot.h"
#include "XString.h"

class SlotRowView {
 public:
  // The row's controls in the dialog and its bar's rectangle: the status
  // control is emptied and both controls are shown or hidden as the slot says.
  void Bind(HWND dialog, int32_t statusId, int32_t labelId, const RECT& bar,
            const EncoderSlot& slot);
  // What changed in the slot since the last call reaches the row: the
  // controls shown or hidden, the status text (of a row in use) set, the bar
  // (of a row in use) invalidated.
  void Refresh(const EncoderSlot& slot);
  const RECT& Bar() const { return bar_; }

 private:
  void ShowControls(bool visible);

  HWND dialog_ = nullptr;
  int32_t statusId_ = 0;
  int32_t labelId_ = 0;
  RECT bar_ = {};
  bool visible_ = false;
  XString status_;          // the status control's text
  int32_t percent_ = -1;    // the slot's shown percent the bar was last invalidated for
};
