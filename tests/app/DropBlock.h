#pragma once
// A drop block as the file manager hands it over (DROPFILES with wide names),
// in movable global memory that the caller frees.
#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

inline HGLOBAL MakeDrop(const std::vector<std::wstring>& names) {
  size_t bytes = sizeof(DROPFILES) + sizeof(wchar_t);
  for (const auto& n : names) bytes += (n.size() + 1) * sizeof(wchar_t);
  HGLOBAL mem = GlobalAlloc(GHND, bytes);
  if (!mem) return nullptr;
  auto* df = static_cast<DROPFILES*>(GlobalLock(mem));
  df->pFiles = sizeof(DROPFILES);
  df->fWide = TRUE;
  wchar_t* at = reinterpret_cast<wchar_t*>(df + 1);
  for (const auto& n : names) {
    memcpy(at, n.c_str(), (n.size() + 1) * sizeof(wchar_t));
    at += n.size() + 1;
  }
  GlobalUnlock(mem);
  return mem;
}
