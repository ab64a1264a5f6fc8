#include "OverwriteCheck.h"

#include "LegaliseFileName.h"
#include "Paths.h"

bool OutputFileExists(const XString& path) {
  uint8_t isFolder = 0;
  if (path.IsEmpty()) return false;
  return PathExists(path, &isFolder) && !isFolder;
}

namespace {

bool SameDestination(const XString& a, const XString& b) { return a.CompareNoCase(b.text) == 0; }

// A destination with ASCII letters folded to lower case, the folding
// SameDestination compares with.
std::wstring DestinationKey(const XString& destination) {
  std::wstring key(destination.GetText() ? destination.GetText() : L"");
  for (wchar_t& c : key)
    if (c >= L'A' && c <= L'Z') c = wchar_t(c + 32);
  return key;
}

void AddItem(OverwriteItemList& items, const RunJob& job, int64_t index) {
  OverwriteItem* item = items.AddNew();
  item->existing = job.destination;
  item->newName = job.destination;
  item->encoderName = job.encoderName;
  item->outputExtension = job.outputExtension;
  item->skip = 0;
  item->jobIndex = (uint32_t)index;
}

// Whether job k's destination is still taken after a round. rank: 0 for a
// job that was not in the round (never listed, or settled before), 1 for a
// listed job that kept its name, 2 for one that was given a new name. A job
// of lower rank holds a name against one of higher rank; between two of the
// same rank the earlier holds it. So jobs outside the round are never moved,
// and a new name is also taken when a file of that name exists.
bool StillTaken(const RunJobList& jobs, const uint8_t* rank, int64_t k) {
  const RunJob* job = jobs.GetAt(k);
  if (rank[k] == 2 && OutputFileExists(job->destination)) return true;
  for (int64_t j = 0; j < jobs.GetCount(); ++j) {
    if (j == k) continue;
    const RunJob* other = jobs.GetAt(j);
    if (other->skip == 1 || !SameDestination(other->destination, job->destination)) continue;
    if (rank[j] < rank[k] || (rank[j] == rank[k] && j < k)) return true;
  }
  return false;
}

}  // namespace

bool ExistingOutputScan::Step(const RunJobList& jobs, DWORD deadline) {
  const int64_t count = jobs.GetCount();
  // The destinations of the earlier jobs, folded as SameDestination folds
  // them: a list of thousands of files is checked in one pass instead of
  // comparing every job with every earlier one.
  if (next_ == 0) earlier_.reserve((size_t)count);
  for (int64_t done = 0; next_ < count; ++done) {
    if (done >= kMinSliceJobs && (LONG)(GetTickCount() - deadline) >= 0) return false;
    const int64_t k = next_++;
    const RunJob* job = jobs.GetAt(k);
    if (job->skip == 1) continue;
    const bool shared = !earlier_.insert(DestinationKey(job->destination)).second;
    if (!shared && !folders_.FileExists(job->destination)) continue;
    AddItem(items_, *job, k);
    ++added_;
  }
  return true;
}

int32_t CollectExistingOutputs(const RunJobList& jobs, OverwriteItemList& items) {
  ExistingOutputScan scan;
  scan.Step(jobs, GetTickCount() + 0x7FFFFFFF);
  OverwriteItemList& found = scan.Items();
  for (int64_t i = 0; i < found.GetCount(); ++i) {
    const OverwriteItem* src = found.GetAt(i);
    OverwriteItem* dst = items.AddNew();
    dst->existing = src->existing;
    dst->newName = src->newName;
    dst->encoderName = src->encoderName;
    dst->outputExtension = src->outputExtension;
    dst->skip = src->skip;
    dst->jobIndex = src->jobIndex;
  }
  return scan.Added();
}

bool ConfirmExistingOutputs(RunJobList& jobs, OverwriteAsker& asker) {
  OverwriteItemList items;
  CollectExistingOutputs(jobs, items);
  return ConfirmCollectedOutputs(jobs, items, asker);
}

bool ConfirmCollectedOutputs(RunJobList& jobs, OverwriteItemList& items, OverwriteAsker& asker) {
  if (items.GetCount() == 0) return true;

  // What the window may change, so that a cancel in any round leaves the jobs
  // as they were.
  const int64_t n = jobs.GetCount();
  XStringList savedDestinations;
  uint32_t* savedSkip = new uint32_t[n > 0 ? n : 1];
  uint8_t* rank = new uint8_t[n > 0 ? n : 1];
  for (int64_t k = 0; k < n; ++k) {
    savedDestinations.Add(jobs.GetAt(k)->destination.GetText());
    savedSkip[k] = jobs.GetAt(k)->skip;
  }

  bool confirmed = true;
  while (items.GetCount() > 0) {
    if (asker.Ask(items) != 1) {
      confirmed = false;
      break;
    }
    for (int64_t k = 0; k < n; ++k) rank[k] = 0;
    for (int64_t i = 0; i < items.GetCount(); ++i) {
      OverwriteItem* item = items.GetAt(i);
      RunJob* job = jobs.GetAt(item->jobIndex);
      // The row text may hold characters a file name cannot (a typed name,
      // the date and time suffix); the drive's colon stays.
      XString name = item->newName;
      LegaliseFileName(name, false, nullptr, true);
      job->skip = item->skip;
      if (item->skip == 1) continue;
      rank[item->jobIndex] = SameDestination(name, item->existing) ? 1 : 2;
      job->destination = name;
    }
    OverwriteItemList again;
    for (int64_t i = 0; i < items.GetCount(); ++i) {
      const OverwriteItem* item = items.GetAt(i);
      if (item->skip == 1) continue;
      if (StillTaken(jobs, rank, item->jobIndex))
        AddItem(again, *jobs.GetAt(item->jobIndex), item->jobIndex);
    }
    items.Clear();
    while (again.GetCount() > 0) {
      // Move the items over in order.
      OverwriteItem* src = again.GetAt(0);
      OverwriteItem* dst = items.AddNew();
      dst->existing = src->existing;
      dst->newName = src->newName;
      dst->encoderName = src->encoderName;
      dst->outputExtension = src->outputExtension;
      dst->skip = 0;
      dst->jobIndex = src->jobIndex;
      again.RemoveAt(0);
    }
  }

  if (!confirmed) {
    for (int64_t k = 0; k < n; ++k) {
      jobs.GetAt(k)->destination = *savedDestinations.GetAt(k);
      jobs.GetAt(k)->skip = savedSkip[k];
    }
  }
  delete[] savedSkip;
  delete[] rank;
  return confirmed;
}
