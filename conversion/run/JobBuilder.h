#pragma once
// Job building: the jobs of one conversion run made from the source-file list
// and the chosen encoder's stored settings. One job per source file, or, for
// the multi-encoder "[Tandrel]", one per source file and sub-encoder, in list
// order (sources first, sub-encoders by their number within a source). Job
// building never calls an encoder plug-in: it needs only the settings texts
// the options window stored.
#include <cstdint>

#include "ConversionRecords.h"
#include "OutputNameBuilder.h"
#include "SourceFileRecord.h"
#include "XLists.h"
#include "XString.h"

// One job of a run: the shared job record and what job building adds to it.
struct RunJob : ConversionJob {
  int32_t sourceIndex = 0;  // index of the job's record in the run's source-file list
  uint32_t skip = 0;        // 1: not converted; removed before converting starts
  uint32_t copyOnly = 0;    // non-zero: a plain copy of the source instead of an ffmpeg run
  // What its slot reported once the job ended.
  uint8_t ended = 0;
  uint8_t succeeded = 0;          // no error and not cancelled
  uint8_t wantsSourceDelete = 0;  // its effect chain holds "Delete Source File"
};

typedef XOwnedList<RunJob> RunJobList;

// The run's values: what the conversion window reads back for the chosen
// codec entry.
struct JobRunValues {
  XString codecName;        // encoder name of the entry
  XString encoderSettings;  // "Wkv_CLI"
  XString outputFolder;     // output root, or "[origdrive]"
  XString namingTemplate;
  XString outputExtension;  // the encoder's, with its dot; ".IGNORE" when it names none
  XString effectChain;      // "WKVDSPEffects"
};

// Reads the run's values of a codec entry (a plain encoder name or a profile
// entry 'profile "encoder"') from the registry; missing values read as empty.
void ReadJobRunValues(const wchar_t* codecEntry, JobRunValues& run);

// Where job building learns an encoder's output extension. The default reads
// the encoder's description file.
class OutputExtensionSource {
 public:
  virtual ~OutputExtensionSource() {}
  virtual XString Extension(const wchar_t* encoderName);
};

// True for the multi-encoder's name, in any letter case.
bool IsMultiEncoderName(const XString& codecName);

// The jobs made per source file: 1, or for the multi-encoder the number of
// consecutive "enc1", "enc2", ... items with a non-empty value.
int32_t CountSubEncoders(const XString& codecName, const XString& encoderSettings);

// Replaces jobs by the run's jobs. Sources whose skip is set get none. Each
// distinct encoder name (exact text) is asked for its extension once.
void BuildJobList(const XKeyedList<SourceFileRecord>& sources, const JobRunValues& run,
                  RunJobList& jobs, OutputExtensionSource* extensions = nullptr);

// Every job's destination from its folder, template and the source's tags
// (the output file name builder). Jobs of a source with a fixed destination
// keep it. services (may be null) lend extra tags and the tag pass.
void BuildJobDestinations(const XKeyedList<SourceFileRecord>& sources, RunJobList& jobs,
                          OutputNameServices* services);
// The same from job `from` on, a slice at a time: after at least
// kMinDestinationSlice jobs it stops once the tick count has reached the
// deadline. Answers the index of the next job without its destination.
constexpr int64_t kMinDestinationSlice = 64;
int64_t BuildJobDestinations(const XKeyedList<SourceFileRecord>& sources, RunJobList& jobs,
                             int64_t from, DWORD deadline, OutputNameServices* services);

// Removes the jobs whose skip is 1, last first.
void RemoveSkippedJobs(RunJobList& jobs);

// The sum of the jobs' source sizes (a source with several jobs counts once
// per job).
uint64_t SumJobWork(const XKeyedList<SourceFileRecord>& sources, const RunJobList& jobs);
