// An encoder slot's row on a real window: binding and attaching it, the
// status text that waits when empty and not while paused, and the bar's
// percent as the slot's ticks leave it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "EncoderSlot.h"
#include "SlotRowView.h"

namespace {

class SlotRow : public ::testing::Test {
 protected:
  HWND parent = nullptr;
  void SetUp() override {
    parent = CreateWindowExW(0, L"STATIC", L"row", WS_OVERLAPPEDWINDOW, 0, 0, 400, 200, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
    CreateWindowExW(0, L"STATIC", L"Encoder 1", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, parent, (HMENU)(INT_PTR)101,
                    nullptr, nullptr);
    CreateWindowExW(0, L"STATIC", L"old", WS_CHILD | WS_VISIBLE, 90, 0, 200, 20, parent, (HMENU)(INT_PTR)102,
                    nullptr, nullptr);
  }
  void TearDown() override {
    if (parent) DestroyWindow(parent);
  }
  std::wstring StatusText() {
    wchar_t buf[256] = {};
    GetDlgItemTextW(parent, 102, buf, 256);
    return buf;
  }
  bool Visible(int id) { return (GetWindowLongW(GetDlgItem(parent, id), GWL_STYLE) & WS_VISIBLE) != 0; }
  SlotRowView row;
  // The row view on the parent's controls 102 (status) and 101 (label).
  void BindView(const EncoderSlot& slot) { row.Bind(parent, 102, 101, RECT{5, 30, 105, 40}, slot); }
  void Bind(EncoderSlot& slot, bool hide) {
    slot.BindRow(hide);
    BindView(slot);
  }
  // A tick of the conversion window: the slot, then its row.
  void Tick(EncoderSlot& slot, bool pause = false) {
    slot.UpdateProgress(pause, false, 0);
    row.Refresh(slot);
  }
};

TEST_F(SlotRow, BindingEmptiesTheStatusAndHidesOrShows) {
  EncoderSlot slot;
  Bind(slot, true);
  EXPECT_EQ(StatusText(), L"");
  EXPECT_FALSE(Visible(101));
  EXPECT_FALSE(Visible(102));
  EXPECT_TRUE(slot.RowHidden());
  EXPECT_EQ(slot.TakeFinishedDuration(), -1);
  EXPECT_FALSE(slot.ShowRow(true));
  row.Refresh(slot);
  EXPECT_TRUE(Visible(101));
  EXPECT_TRUE(Visible(102));
}

// Attached to its row while a job handed out before the window runs, the
// slot keeps the job and shows its pending status at the next tick; binding
// makes it idle.
TEST_F(SlotRow, AttachingKeepsARunningJobAndBindingDoesNot) {
  EncoderSlot slot;
  slot.BindRow(false);
  // As if its worker were still starting the child.
  slot.HoldJob(1000, L"C:\\in\\early.avi", L"C:\\out\\early.mp4", false, L"");
  slot.PostStatus(XString(L"Encoding 'early'"));
  slot.AttachRow(false);
  BindView(slot);
  EXPECT_TRUE(slot.Busy());
  EXPECT_EQ(StatusText(), L"");
  EXPECT_TRUE(Visible(102));
  Tick(slot);
  EXPECT_EQ(StatusText(), L"Encoding 'early'");
  EXPECT_TRUE(slot.Busy());
  Bind(slot, false);
  EXPECT_FALSE(slot.Busy());
  slot.ChildStartTried();
}

TEST_F(SlotRow, StatusWaitsWhenEmptyAndNotWhilePaused) {
  EncoderSlot slot;
  Bind(slot, false);
  slot.PostStatus(XString(L"Encoding 'a'"));
  Tick(slot, true);
  EXPECT_EQ(StatusText(), L"") << "a paused tick changed the status";
  Tick(slot);
  EXPECT_EQ(StatusText(), L"Encoding 'a'");

  // An empty status shows only after 2000 ms; a new one in between at once.
  // The wait is measured from before the tick that began it, so a tick that
  // comes late on a busy machine is only asserted on while it is sure to
  // fall within the wait.
  slot.PostStatus(XString());
  DWORD t0 = GetTickCount();
  Tick(slot);
  EXPECT_EQ(StatusText(), L"Encoding 'a'");
  Sleep(600);
  Tick(slot);
  if (GetTickCount() - t0 < 2000) {
    EXPECT_EQ(StatusText(), L"Encoding 'a'");
  }
  slot.PostStatus(XString(L"Encoding 'b'"));
  Tick(slot);
  EXPECT_EQ(StatusText(), L"Encoding 'b'");
  slot.PostStatus(XString());
  t0 = GetTickCount();
  for (;;) {
    Tick(slot);
    if (StatusText().empty()) break;
    ASSERT_LT(GetTickCount() - t0, 60000u) << "the empty status never showed";
    Sleep(50);
  }
  // Never before the wait is over, however late the ticks came.
  EXPECT_GE(GetTickCount() - t0, 2000u);
  slot.PostStatus(XString(L"x"));
  slot.ClearStatus();
  row.Refresh(slot);
  EXPECT_EQ(StatusText(), L"");
  EXPECT_TRUE(slot.PendingStatus().IsEmpty());
}

TEST_F(SlotRow, ShownPercentFollowsBusyAndDone) {
  EncoderSlot slot;
  Bind(slot, false);
  Tick(slot);
  EXPECT_EQ(slot.RowPercent(), 0) << "a row that never ran shows 0 %";
  // The job does not count as finished while its child is starting.
  slot.HoldJob(1000, L"C:\\in\\a.avi", L"C:\\out\\a.mp4", false, L"");
  slot.SetPercent(42);
  Tick(slot);
  EXPECT_EQ(slot.RowPercent(), 42);
  EXPECT_TRUE(slot.Busy());
  slot.ChildStartTried();  // no runner thread: the job has ended
  Tick(slot);
  EXPECT_FALSE(slot.Busy());
  EXPECT_TRUE(slot.Done());
  EXPECT_EQ(slot.RowPercent(), 100) << "an idle row that ran a job shows 100 %";
}

}  // namespace
