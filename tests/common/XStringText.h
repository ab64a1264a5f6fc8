#pragma once
// An XString as a std::wstring, so that gtest compares and prints it, or as
// UTF-8 for messages.
#include <string>

#include "WideText.h"
#include "XString.h"

namespace trvtest {

inline std::wstring W(const XString& s) { return std::wstring(s.GetText()); }
inline std::string Narrow(const XString& s) { return Narrow(s.GetText()); }

}  // namespace trvtest
