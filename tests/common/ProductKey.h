#pragma once
// The product's settings key and the keys below it, for tests that write or
// clean up the real settings.
#include <string>

#include "Registry.h"

namespace trvtest {

using ::kProductKey;

// kProductKey + "\" + name, e.g. the codec settings parent "...\WkvCodec".
inline std::wstring ProductSubkey(const wchar_t* name) {
  return std::wstring(kProductKey) + L"\\" + name;
}

}  // namespace trvtest
