#pragma once
// Answers the option forms' message boxes in tests: while an AppBoxRecorder
// lives, every box is recorded (owner, text, caption, style) and answered
// at once with the chosen button, so no test waits for a click.
#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "AppMessageBox.h"

namespace apptest {

struct SeenBox {
  HWND owner;
  std::wstring text;
  std::wstring caption;
  UINT style;
};

class AppBoxRecorder {
 public:
  explicit AppBoxRecorder(int answer = IDOK) {
    State().answer = answer;
    State().boxes.clear();
    previous_ = SetAppMessageBoxHandler(&AppBoxRecorder::Answer);
  }
  ~AppBoxRecorder() { SetAppMessageBoxHandler(previous_); }
  AppBoxRecorder(const AppBoxRecorder&) = delete;
  AppBoxRecorder& operator=(const AppBoxRecorder&) = delete;

  void SetAnswer(int answer) {
    std::lock_guard<std::mutex> lock(State().lock);
    State().answer = answer;
  }
  std::vector<SeenBox> Boxes() const {
    std::lock_guard<std::mutex> lock(State().lock);
    return State().boxes;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(State().lock);
    State().boxes.clear();
  }

 private:
  struct Shared {
    std::mutex lock;
    int answer = IDOK;
    std::vector<SeenBox> boxes;
  };
  static Shared& State() {
    static Shared shared;
    return shared;
  }
  static int Answer(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style) {
    std::lock_guard<std::mutex> lock(State().lock);
    State().boxes.push_back({owner, text ? text : L"", caption ? caption : L"", style});
    return State().answer;
  }

  AppMessageBoxFn previous_ = nullptr;
};

}  // namespace apptest
