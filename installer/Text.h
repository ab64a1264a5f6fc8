#pragma once
// Small text helpers of the installer.
#include <initializer_list>

#include "XString.h"

// The texts one after the other; null ones are left out.
inline XString Cat(const wchar_t* a, const wchar_t* b, const wchar_t* c = nullptr,
                   const wchar_t* d = nullptr, const wchar_t* e = nullptr) {
  XString out(a);
  for (const wchar_t* s : {b, c, d, e})
    if (s) out += s;
  return out;
}
inline XString Cat(const XString& a, const wchar_t* b, const wchar_t* c = nullptr,
                   const wchar_t* d = nullptr, const wchar_t* e = nullptr) {
  return Cat(a.GetText(), b, c, d, e);
}
