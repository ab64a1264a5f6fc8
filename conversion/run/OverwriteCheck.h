#pragma once
// The check of existing outputs before a run converts anything. Jobs whose
// destination already exists as a file, or is already claimed by an earlier
// job of the same run, are listed to the user through an asker (the
// conversion window's shows the overwrite window); the user overwrites,
// skips or renames them, or cancels the run. A name the user gives is checked
// again, and the question comes back for every name that is still taken, so
// no two jobs of a run write one file and no file is replaced that the user
// has not seen listed.
#include <basetsd.h>

#include <string>
#include <unordered_set>
#include <cstdint>

#include "JobBuilder.h"
#include "OutputFolderIndex.h"
#include "XLists.h"
#include "XString.h"

// One listed job.
struct OverwriteItem {
  XString existing;         // the destination that is taken
  XString newName;          // the destination after the window: row text + extension of existing
  XString encoderName;      // chooses the row's icon
  XString outputExtension;  // chooses the row's icon
  uint32_t skip = 0;        // 1: the row's check mark was removed, the job is not converted
  uint32_t jobIndex = 0;    // index of the job in the run's job list
};

typedef XKeyedList<OverwriteItem> OverwriteItemList;

// Shows the listed items to the user. The conversion window lends one that
// runs the overwrite window over itself; tests answer without a window.
class OverwriteAsker {
 public:
  virtual ~OverwriteAsker() {}
  // 1 after "Overwrite" or "No to All" (items' newName and skip filled), 0
  // after "Cancel", Esc or the close box.
  virtual INT_PTR Ask(OverwriteItemList& items) = 0;
};

// True when the path is an existing entry that is not a folder.
bool OutputFileExists(const XString& path);

// Appends an item for every job that is not skipped and whose destination
// exists as a file or equals (ASCII case-insensitive) the destination of an
// earlier job that is not skipped. Returns the number of items appended.
int32_t CollectExistingOutputs(const RunJobList& jobs, OverwriteItemList& items);

// The same check a slice at a time, so that a list of thousands of jobs
// does not hold the window's thread: each Step checks jobs in order until
// every one is checked (true) or, after at least kMinSliceJobs of them, the
// tick count has reached the deadline. Each output folder is listed once.
class ExistingOutputScan {
 public:
  static constexpr int64_t kMinSliceJobs = 64;
  bool Step(const RunJobList& jobs, DWORD deadline);
  OverwriteItemList& Items() { return items_; }
  int32_t Added() const { return added_; }

 private:
  int64_t next_ = 0;
  int32_t added_ = 0;
  std::unordered_set<std::wstring> earlier_;  // destinations seen, folded
  OutputFolderIndex folders_;
  OverwriteItemList items_;
};

// The whole check over jobs whose destinations are built and whose
// conditional rules have been applied: collect, ask, apply, and ask again
// while a name is still taken. False when the user cancelled; the jobs are
// then exactly as they were before the call. True otherwise (also when
// nothing was listed); skipped jobs then have skip = 1 and renamed jobs their
// new, legalised destination.
bool ConfirmExistingOutputs(RunJobList& jobs, OverwriteAsker& asker);
// The same with the items already collected (CollectExistingOutputs or an
// ExistingOutputScan over the same jobs); the items are used up.
bool ConfirmCollectedOutputs(RunJobList& jobs, OverwriteItemList& items, OverwriteAsker& asker);
