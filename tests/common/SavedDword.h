#pragma once
// A product-key DWORD that a test run writes, put back as it was afterwards
// (or removed when it was not there).
#include <windows.h>

#include "ProductKey.h"
#include "Registry.h"

namespace trvtest {

class SavedDword {
 public:
  explicit SavedDword(const wchar_t* name) : name_(name) {
    DWORD size = sizeof value_;
    present_ = RegGetValueW(HKEY_CURRENT_USER, kProductKey, name, RRF_RT_REG_DWORD, nullptr,
                            &value_, &size) == ERROR_SUCCESS;
  }
  ~SavedDword() {
    if (present_)
      RegWriteDword(value_, name_, HKEY_CURRENT_USER, kProductKey);
    else
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kProductKey, name_);
  }
  SavedDword(const SavedDword&) = delete;
  SavedDword& operator=(const SavedDword&) = delete;

 private:
  const wchar_t* name_;
  DWORD value_ = 0;
  bool present_ = false;
};

}  // namespace trvtest
