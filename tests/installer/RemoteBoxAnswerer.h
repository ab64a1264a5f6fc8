#pragma once
// Answers the message boxes of another process (an installer run as a
// child program) that carry a caption: takes each box's text and presses
// its button with the given id, so that no run waits for a user.
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace trvinst {

class RemoteBoxAnswerer {
 public:
  RemoteBoxAnswerer(const wchar_t* caption, int button) : caption_(caption), button_(button) {
    thread_ = std::thread([this] {
      while (!stop_) {
        HWND box = FindWindowW(L"#32770", caption_.c_str());
        if (box) {
          wchar_t text[1024] = {};
          GetDlgItemTextW(box, 0xFFFF, text, 1024);
          {
            std::lock_guard<std::mutex> lock(mutex_);
            texts_.push_back(text);
          }
          PostMessageW(box, WM_COMMAND, button_, 0);
          Sleep(300);
        }
        Sleep(50);
      }
    });
  }
  ~RemoteBoxAnswerer() {
    stop_ = true;
    thread_.join();
  }
  RemoteBoxAnswerer(const RemoteBoxAnswerer&) = delete;
  RemoteBoxAnswerer& operator=(const RemoteBoxAnswerer&) = delete;

  std::vector<std::wstring> Texts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
  }

 private:
  std::wstring caption_;
  int button_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::wstring> texts_;
  std::thread thread_;
};

}  // namespace trvinst
