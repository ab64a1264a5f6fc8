#pragma once
// Reads a control's text when the control cannot say how long it is: the
// buffer grows until the text fits with room to spare, since a full buffer
// may hold a cut text.
#include <windows.h>

#include <cwchar>
#include <vector>

#include "XString.h"

// read(buffer, room, &text) asks the control for the text into buffer (room
// units with the NUL); it sets text to where the text is (the buffer or the
// control's own storage) and returns false when the control refused.
template <class Read>
XString ReadGrowingText(Read read) {
  XString result;
  for (int room = 1024; room <= (1 << 24); room *= 4) {
    std::vector<wchar_t> buffer(room, 0);
    const wchar_t* text = buffer.data();
    if (!read(buffer.data(), room, &text)) return result;
    if (!text) return result;
    if (text != buffer.data() || wcsnlen(text, room) < (size_t)room - 1) {
      result = text;
      return result;
    }
  }
  return result;
}
