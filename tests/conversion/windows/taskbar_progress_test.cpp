// The taskbar button's progress of the conversion window: what the holder
// tells the system's taskbar list, and the list it makes for a real window.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "TaskbarProgress.h"

namespace {

// An ITaskbarList3 that records what it is told.
class RecordingTaskbar : public ITaskbarList3 {
 public:
  // Starts at 1 for the reference the test hands over with Attach. A count of 0 afterwards
  // therefore means the holder gave back exactly that one.
  LONG refs = 1;
  // SetProgressValue appends to values, totals and windows together, so one index describes one
  // call in all three. The states list grows separately and has its own order.
  std::vector<ULONGLONG> values;
  std::vector<ULONGLONG> totals;
  std::vector<TBPFLAG> states;
  std::vector<HWND> windows;

  // Refuses every interface, and nulls the out pointer first because COM callers expect null on
  // failure.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)++refs; }
  // Only counts and never deletes: the tests keep this object on the stack and read refs after it
  // has dropped to 0.
  ULONG STDMETHODCALLTYPE Release() override { return (ULONG)--refs; }
  HRESULT STDMETHODCALLTYPE HrInit() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, WINBOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetProgressValue(HWND w, ULONGLONG done, ULONGLONG total) override {
    windows.push_back(w);
    values.push_back(done);
    totals.push_back(total);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetProgressState(HWND, TBPFLAG state) override {
    states.push_back(state);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT*) override { return S_OK; }
};

TEST(TaskbarProgressHolder, ShowsClampedProgressAndTheErrorState) {
  RecordingTaskbar fake;
  // An arbitrary value is enough, as the recorder stores the handle and never uses it as a window.
  HWND window = (HWND)(INT_PTR)0x1234;
  {
    // The inner scope destroys the holder before the checks below, so the final count includes the
    // release made by its destructor.
    TaskbarProgress taskbar;
    EXPECT_FALSE(taskbar.ShowProgress(window, 5000, false));  // empty: nothing happens
    EXPECT_FALSE(taskbar.SetState(window, TBPF_PAUSED));
    taskbar.Attach(&fake);
    EXPECT_TRUE(taskbar.IsSet());
    EXPECT_TRUE(taskbar.ShowProgress(window, 2500, false));
    // Above the range: 12000 is recorded as 10000, and the true flag adds TBPF_ERROR to the
    // states. The -40 that follows is recorded as 0.
    EXPECT_TRUE(taskbar.ShowProgress(window, 12000, true));
    EXPECT_TRUE(taskbar.ShowProgress(window, -40, false));
    EXPECT_TRUE(taskbar.SetState(window, TBPF_PAUSED));
    EXPECT_TRUE(taskbar.SetState(window, TBPF_NORMAL));
  }
  EXPECT_EQ(fake.values, (std::vector<ULONGLONG>{2500, 10000, 0}));
  EXPECT_EQ(fake.totals, (std::vector<ULONGLONG>{10000, 10000, 10000}));
  EXPECT_EQ(fake.windows, (std::vector<HWND>{window, window, window}));
  // Three progress calls leave a single state, since those passing false send none. The
  // TBPF_PAUSED tried before Attach is absent too.
  EXPECT_EQ(fake.states, (std::vector<TBPFLAG>{TBPF_ERROR, TBPF_PAUSED, TBPF_NORMAL}));
  EXPECT_EQ(fake.refs, 0);  // the holder released what it was given
}

TEST(TaskbarProgressHolder, AttachReleasesTheInterfaceHeldBefore) {
  RecordingTaskbar first, second;
  // Declared after the two recorders, so it is destroyed first, while both still exist.
  TaskbarProgress taskbar;
  taskbar.Attach(&first);
  taskbar.Attach(&second);
  EXPECT_EQ(first.refs, 0);
  // Still 1: Attach takes over the caller's reference without adding its own.
  EXPECT_EQ(second.refs, 1);
  taskbar.Release();
  EXPECT_EQ(second.refs, 0);
  EXPECT_FALSE(taskbar.IsSet());
}

TEST(TaskbarProgressHolder, MakesTheSystemTaskbarListForARealWindow) {
  // COM must be initialized on this thread before Create can make the system's object. SUCCEEDED
  // also accepts S_FALSE, which needs the same closing CoUninitialize.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  HWND window = CreateWindowExW(0, L"STATIC", L"progress", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  {
    // This scope makes the holder release its interface before CoUninitialize shuts COM down for
    // the thread.
    TaskbarProgress taskbar;
    ASSERT_TRUE(taskbar.Create());
    ITaskbarList3* made = taskbar.list;
    EXPECT_TRUE(taskbar.ShowProgress(window, 4200, true));
    EXPECT_TRUE(taskbar.SetState(window, TBPF_NORMAL));
    // A second announcement of the button makes a fresh interface.
    ASSERT_TRUE(taskbar.Create());
    // Checked only for null, as a new object may reuse a released one's address.
    EXPECT_NE(taskbar.list, nullptr);
    (void)made;
  }
  DestroyWindow(window);
  CoUninitialize();
}

}  // namespace
