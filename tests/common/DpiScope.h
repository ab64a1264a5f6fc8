#pragma once
// Sets the screen scale the window framework works with for one test scope.
#include "XWindow.h"

namespace trvtest {

class DpiScope {
 public:
  explicit DpiScope(int dpi) : previous_(GetScaleDpi()) { SetScaleDpi(dpi); }
  ~DpiScope() { SetScaleDpi(previous_); }
  DpiScope(const DpiScope&) = delete;
  DpiScope& operator=(const DpiScope&) = delete;

 private:
  int previous_;
};

}  // namespace trvtest
