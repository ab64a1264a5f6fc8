#pragma once
// A product-key string value that a test run writes, put back as it was
// afterwards (or removed when it was not there). The value is removed while
// the test runs, so that the test starts from none.
#include <windows.h>

#include <string>

#include "ProductKey.h"
#include "Registry.h"

namespace trvtest {

class SavedString {
 public:
  explicit SavedString(const std::wstring& name) : name_(name) {
    wchar_t buf[2048] = {};
    DWORD size = sizeof buf - sizeof(wchar_t);
    present_ = RegGetValueW(HKEY_CURRENT_USER, kProductKey, name.c_str(), RRF_RT_REG_SZ, nullptr,
                            buf, &size) == ERROR_SUCCESS;
    value_ = buf;
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kProductKey, name_.c_str());
  }
  ~SavedString() {
    if (present_)
      RegWriteString(value_.c_str(), name_.c_str(), HKEY_CURRENT_USER, kProductKey);
    else
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kProductKey, name_.c_str());
  }
  SavedString(const SavedString&) = delete;
  SavedString& operator=(const SavedString&) = delete;

 private:
  std::wstring name_, value_;
  bool present_ = false;
};

// A string value of the product key; empty when missing.
inline std::wstring ReadProductString(const std::wstring& name) {
  return RegReadString(name.c_str(), HKEY_CURRENT_USER, kProductKey).GetText();
}

}  // namespace trvtest
