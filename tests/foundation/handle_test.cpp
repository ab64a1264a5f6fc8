// The owner of one kernel handle, on real event handles.
#include <windows.h>

#include <utility>

#include <gtest/gtest.h>

#include "Handle.h"

namespace {

// True while the value still names an open handle of this process.
bool IsOpen(HANDLE h) {
  DWORD flags = 0;
  // The query fails once the handle is closed. Windows may give a closed value to a new handle, so
  // the answer is only meaningful if nothing was opened in between.
  return GetHandleInformation(h, &flags) != 0;
}

// Manual-reset, unsignaled and unnamed, so each call makes a separate object; the caller owns the
// handle.
HANDLE NewEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

TEST(HandleHolder, EmptyValuesAreHeldAsNothing) {
  struct Case {
    const char* what;
    HANDLE value;
  };
  // Win32 calls report failure with either value: CreateEventW returns null, CreateFileW returns
  // INVALID_HANDLE_VALUE.
  const Case cases[] = {{"null", nullptr}, {"INVALID_HANDLE_VALUE", INVALID_HANDLE_VALUE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(IsUsableHandle(c.value));
    HandleHolder holder(c.value);
    EXPECT_FALSE(holder.IsSet());
    EXPECT_EQ(holder.Get(), nullptr);
    EXPECT_EQ(holder.Release(), nullptr);
    holder.Reset(c.value);
    EXPECT_FALSE(holder.IsSet());
  }
  HandleHolder none;
  EXPECT_FALSE(none.IsSet());
}

TEST(HandleHolder, ClosesWhatItHoldsWhenItGoes) {
  HANDLE h = NewEvent();
  ASSERT_TRUE(IsUsableHandle(h));
  {
    // The inner scope runs the destructor before the last check.
    HandleHolder holder(h);
    EXPECT_TRUE(holder.IsSet());
    EXPECT_EQ(holder.Get(), h);
    EXPECT_TRUE(IsOpen(h));
  }
  EXPECT_FALSE(IsOpen(h));
}

TEST(HandleHolder, ReleaseGivesTheHandleUpWithoutClosing) {
  HANDLE h = NewEvent();
  HANDLE released;
  {
    HandleHolder holder(h);
    released = holder.Release();
    EXPECT_FALSE(holder.IsSet());
  }
  EXPECT_EQ(released, h);
  EXPECT_TRUE(IsOpen(h));
  // The holder gave up ownership, so the test must close the event itself.
  CloseHandle(h);
}

TEST(HandleHolder, ResetClosesTheOldHandleAndKeepsTheSameOne) {
  HANDLE first = NewEvent();
  // Both events exist before any close, so second cannot reuse the value of first and upset the
  // IsOpen check.
  HANDLE second = NewEvent();
  HandleHolder holder(first);
  holder.Reset(first);  // the same handle again is no change
  EXPECT_TRUE(IsOpen(first));
  holder.Reset(second);
  EXPECT_FALSE(IsOpen(first));
  EXPECT_EQ(holder.Get(), second);
  holder.Reset();
  EXPECT_FALSE(IsOpen(second));
  EXPECT_FALSE(holder.IsSet());
}

TEST(HandleHolder, MovingHandsTheHandleOver) {
  HANDLE a = NewEvent();
  HANDLE b = NewEvent();
  HandleHolder first(a);
  HandleHolder second(std::move(first));
  EXPECT_FALSE(first.IsSet());
  EXPECT_EQ(second.Get(), a);
  HandleHolder third(b);
  // third already owns b, so the assignment must close b before or after taking a.
  third = std::move(second);
  EXPECT_FALSE(IsOpen(b)) << "the handle moved over was not closed";
  EXPECT_EQ(third.Get(), a);
  EXPECT_FALSE(second.IsSet());
  EXPECT_TRUE(IsOpen(a));
}

}  // namespace
