// The conversion window's pre-scan while the run is paused: the thread is
// never suspended (it could be held inside process creation with the
// loader's lock); it waits between files, goes on when the pause ends, and
// still stops promptly when the run is cancelled during the pause.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

#include "ConversionWindow.h"
#include "Examine.h"
#include "TestSupport.h"
#include "Waiting.h"

namespace {

using trvtest::WaitUntil;

int CountExamined(XKeyedList<SourceFileRecord>& list) {
  int n = 0;
  for (int64_t i = 0; i < list.GetCount(); ++i)
    if (ReadScanLevel(*list.GetAt(i)) != 0) ++n;
  return n;
}

class PrescanPause : public ::testing::Test {
 protected:
  trvtest::ScratchDir dir{L"prescan"};
  XKeyedList<SourceFileRecord> list;

  void SetUp() override {
    for (int i = 0; i < 6; ++i) {
      std::wstring path = dir / (L"f" + std::to_wstring(i) + L".bin");
      ASSERT_TRUE(trvtest::WriteBytes(path, std::string(100 + i, 'x')));
      list.AddNew()->path = path.c_str();
    }
  }
};

TEST_F(PrescanPause, WaitsBetweenFilesWithoutBeingSuspended) {
  PausablePrescan prescan;
  prescan.request.list = &list;  // sizes only: no child process needed
  prescan.pause = 1;
  WorkerThread thread;
  thread.Start(PausablePrescanThread, &prescan, 20000);
  ASSERT_NE(thread.thread, nullptr);

  ASSERT_TRUE(WaitUntil([&] { return prescan.waiting.load() != 0; }, 30000));
  Sleep(200);
  EXPECT_EQ(CountExamined(list), 0);
  EXPECT_FALSE(thread.HasEnded());
  // SuspendThread answers the previous suspend count: 0 = it was running.
  DWORD previous = SuspendThread(thread.thread);
  ResumeThread(thread.thread);
  EXPECT_EQ(previous, 0u);
  EXPECT_EQ(thread.suspended, 0);

  prescan.pause = 0;
  const DWORD start = GetTickCount();
  while (!thread.HasEnded() && GetTickCount() - start < 30000) Sleep(10);
  ASSERT_TRUE(thread.HasEnded());
  EXPECT_EQ(CountExamined(list), 6);
  for (int64_t i = 0; i < list.GetCount(); ++i) {
    EXPECT_EQ(list.GetAt(i)->fileSize, (uint64_t)(100 + i));
    EXPECT_EQ(list.GetAt(i)->scanLevel, 1);
  }
  EXPECT_EQ(list.GetCount(), 6);  // the records stay the list's
}

TEST_F(PrescanPause, StopDuringPauseEndsPromptly) {
  PausablePrescan prescan;
  prescan.request.list = &list;  // sizes only: no child process needed
  prescan.pause = 1;
  WorkerThread thread;
  thread.Start(PausablePrescanThread, &prescan, 20000);
  ASSERT_TRUE(WaitUntil([&] { return prescan.waiting.load() != 0; }, 30000));
  // The stop alone ends the thread: the pause stays set throughout, so a
  // thread that waited for its release would never end (the wait below
  // gives up after half a minute instead of hanging).
  ASSERT_NE(thread.stopEvent.handle, nullptr);
  SetEvent(thread.stopEvent.handle);
  EXPECT_EQ(WaitForSingleObject(thread.thread, 30000), (DWORD)WAIT_OBJECT_0);
  EXPECT_EQ(prescan.pause.load(), 1);
  prescan.pause = 0;
  thread.Stop();
  EXPECT_TRUE(thread.HasEnded());
  EXPECT_EQ(CountExamined(list), 0);
}

TEST(ExaminingStatusText, PlusMovesFromFirstToLastCell) {
  struct Case {
    int64_t examined, total;
    int cell;
  };
  const Case cases[] = {{0, 10, 0}, {1, 10, 2}, {5, 10, 10}, {94, 100, 18},
                        {95, 100, 19}, {100, 100, 19}, {0, 0, 0}, {3, 7, 8}};
  for (const Case& c : cases) {
    XString text = ExaminingStatusText(c.examined, c.total);
    std::wstring s = text.GetText();
    const std::wstring head = L"Examining Source & Overwrite Check      [";
    ASSERT_EQ(s.substr(0, head.size()), head);
    ASSERT_EQ(s.size(), head.size() + 21);
    std::wstring cells = s.substr(head.size(), 20);
    EXPECT_EQ(cells.find(L'+'), (size_t)c.cell) << c.examined << "/" << c.total;
    EXPECT_EQ(std::count(cells.begin(), cells.end(), L'+'), 1);
    EXPECT_EQ(s.back(), L']');
  }
}

}  // namespace
