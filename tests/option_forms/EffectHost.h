#pragma once
// The effect area hosted the way the options window hosts it: a small
// dialog with the effect list, the "Add" button 1040 and the editor in its
// message hook, run modally on a thread of its own and driven by messages
// from the test thread. A scratch program folder holds copies of the test
// effect plug-in under the names a test asks for, with their icons.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DialogThread.h"
#include "DspFixture.h"
#include "EffectChainEditor.h"
#include "MenuTestSupport.h"
#include "TestSupport.h"
#include "Waiting.h"
#include "WindowText.h"
#include "XWindow.h"
#include "option_forms_tests_res.h"

namespace apptest {

using trvtest::WaitUntil;

// Holds a window for screenshots taken from outside when TRV_SHOT_HOLD_MS is
// set; 0 otherwise.
inline DWORD ShotHoldMs() {
  wchar_t text[32] = {};
  if (!GetEnvironmentVariableW(L"TRV_SHOT_HOLD_MS", text, 32)) return 0;
  return (DWORD)_wtoi(text);
}

using trvtest::WindowText;

// A visible dialog with that title, or null after the time-out.
inline HWND WaitForDialogTitled(const std::wstring& title, DWORD timeoutMs = 20000) {
  HWND found = nullptr;
  WaitUntil([&] {
    found = FindWindowW(L"#32770", title.c_str());
    return found && IsWindowVisible(found);
  }, timeoutMs);
  if (found) Sleep(150);  // let it finish its initialisation
  return found;
}

// A scratch program folder with DSPs\ and the effect call log.
class EffectFolder {
 public:
  EffectFolder() {
    CreateDirectoryW(Dsps().c_str(), nullptr);
    logPath_ = dir_ / L"calls.log";
    SetEnvironmentVariableW(L"TRV_PLUGIN_LOG", logPath_.c_str());
  }
  ~EffectFolder() { SetEnvironmentVariableW(L"TRV_PLUGIN_LOG", nullptr); }

  const std::wstring& Path() const { return dir_.Path(); }
  std::wstring Dsps() const { return dir_ / L"DSPs\\"; }
  // The test effect as DSPs\<name>.dll, with its icon when asked.
  void AddEffect(const std::wstring& name, bool withIcon) {
    ASSERT_TRUE(CopyFileW(trvtest::DspFixturePath().c_str(), (Dsps() + name + L".dll").c_str(), FALSE));
    if (withIcon) {
      const std::wstring icon = trvtest::DspFixturesDir() + L"dsp_fixture.ico";
      ASSERT_TRUE(CopyFileW(icon.c_str(), (Dsps() + name + L".ico").c_str(), FALSE));
    }
  }
  // The plug-ins' calls in order, one line each; when a library was loaded
  // and let go is left out.
  std::vector<std::string> Calls() const {
    std::vector<std::string> lines;
    const std::string all = trvtest::ReadBytes(logPath_);
    size_t start = 0;
    for (size_t nl; (nl = all.find('\n', start)) != std::string::npos; start = nl + 1) {
      const std::string line = all.substr(start, nl - start);
      if (!EndsWith(line, ":attach") && !EndsWith(line, ":detach")) lines.push_back(line);
    }
    return lines;
  }
  void ClearCalls() { DeleteFileW(logPath_.c_str()); }

 private:
  static bool EndsWith(const std::string& s, const char* end) {
    const size_t n = strlen(end);
    return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
  }

  trvtest::ScratchDir dir_{L"trveffects"};
  std::wstring logPath_;
};

// The dialog that holds the list and the editor.
class EffectHostWindow : public XWindow {
 public:
  static constexpr UINT kRunMessage = WM_APP + 7;

  EffectList list;
  EffectChainEditor editor;
  XString programFolder;
  std::atomic<int> dropsLeftToOwner{0};

  void OnInit() override {
    CreateEffectList(list, hwnd, 9, 22, 270, 75);
    editor.Attach(hwnd, &list, programFolder);
    DragAcceptFiles(hwnd, TRUE);
  }
  void OnDestroy() override {
    editor.Detach();
    list.Destroy();
  }
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    uint32_t* handledFlag) override {
    if (message == kRunMessage) {
      (*reinterpret_cast<std::function<void()>*>(lParam))();
      *handledFlag = 1;
      return 0;
    }
    LRESULT result = editor.OnOwnerMessage(window, message, wParam, lParam, handledFlag);
    if (*handledFlag) return result;
    if (message == WM_DROPFILES) {  // what the options window adds as source files
      ++dropsLeftToOwner;
      DragFinish((HDROP)wParam);
      *handledFlag = 1;
    }
    return 0;
  }
  void OnCancel() override { EndDialog(0); }
  void OnClose() override { EndDialog(0); }
};

// One modal run of the host for a program folder.
class EffectHostRun {
 public:
  explicit EffectHostRun(const std::wstring& programFolder) : host_(std::make_shared<EffectHostWindow>()) {
    host_->programFolder = programFolder.c_str();
    std::shared_ptr<EffectHostWindow> h = host_;
    thread_.reset(new trvtest::DialogThread([h] { h->ShowDialog(IDD_EFFECT_HOST, nullptr, true); }));
    dialog = thread_->WaitForDialog();
  }
  ~EffectHostRun() {
    if (dialog) PostMessageW(dialog, WM_CLOSE, 0, 0);
  }

  // Runs fn on the dialog's thread and waits for it.
  void OnUi(std::function<void()> fn) {
    SendMessageW(dialog, EffectHostWindow::kRunMessage, 0, (LPARAM)&fn);
  }
  // The rows as name and settings, read on the dialog's thread.
  std::vector<std::pair<std::wstring, std::wstring>> Rows() {
    std::vector<std::pair<std::wstring, std::wstring>> rows;
    OnUi([&] {
      for (int i = 0; i < host_->list.GetCount(); ++i)
        rows.emplace_back(host_->list.Row(i)->name.GetText(), host_->list.Row(i)->value.GetText());
    });
    return rows;
  }
  std::vector<std::wstring> Names() {
    std::vector<std::wstring> names;
    for (const auto& r : Rows()) names.push_back(r.first);
    return names;
  }
  int Selection() {
    int s = -2;
    OnUi([&] { s = host_->list.GetSelection(); });
    return s;
  }
  void Select(int i) {
    OnUi([&] { host_->list.SetSelection(i); });
  }
  void LoadChain(const std::wstring& chain) {
    OnUi([&] { host_->editor.LoadEffectChain(chain.c_str()); });
  }
  std::wstring Chain() {
    std::wstring chain;
    OnUi([&] { chain = host_->editor.BuildEffectChain().GetText(); });
    return chain;
  }
  // The number of icon elements of a row's look.
  int64_t RowIcons(int i) {
    int64_t n = -1;
    OnUi([&] { n = host_->list.Row(i) ? host_->list.Row(i)->look.icons.count : -1; });
    return n;
  }
  // Presses "Add" (the effect menu shows on the dialog's thread).
  void PressAdd() {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(kEffectAddButtonId, BN_CLICKED),
                 (LPARAM)GetDlgItem(dialog, kEffectAddButtonId));
  }
  void Key(WPARAM key) {
    PostMessageW(dialog, WM_KEYDOWN, key, 0);
    Sleep(60);
  }
  EffectHostWindow& Host() { return *host_; }
  bool Ended() {
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    const bool ended = thread_->Finish(20000);
    if (ended) dialog = nullptr;
    return ended;
  }

  HWND dialog = nullptr;

 private:
  std::shared_ptr<EffectHostWindow> host_;
  std::unique_ptr<trvtest::DialogThread> thread_;
};

// Every visible popup menu window.
inline std::vector<HWND> ShownMenus() {
  std::vector<HWND> v;
  HWND w = nullptr;
  while ((w = FindWindowExW(nullptr, w, L"#32768", nullptr)) != nullptr)
    if (IsWindowVisible(w)) v.push_back(w);
  return v;
}

inline HMENU MenuOf(HWND menuWindow) { return (HMENU)SendMessageW(menuWindow, MN_GETHMENU, 0, 0); }

}  // namespace apptest
