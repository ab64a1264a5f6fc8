#pragma once
// The window argument with which a host asks a page for its settings text
// while the page stays open.
#include <windows.h>
#include <cstdint>

inline HWND PeekRequest() { return (HWND)(intptr_t)-123; }
inline bool IsPeekRequest(HWND window) { return window == PeekRequest(); }
