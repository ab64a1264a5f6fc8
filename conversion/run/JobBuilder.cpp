// Job building from the source-file list and the stored settings of the
// chosen encoder.
#include "JobBuilder.h"

#include "CodecDiscovery.h"
#include "CodecSettings.h"
#include "EncoderExtension.h"
#include "OptionString.h"
#include "OutputNameBuilder.h"
#include "SpecialFolders.h"
#include "SubEncoderSettings.h"

// Turns the chosen encoder's stored settings and the source list into jobs with finished output
// names. ReadJobRunValues gathers the settings, BuildJobList makes the jobs from them, and
// BuildJobDestinations then names each job's output, in one go or in slices. RemoveSkippedJobs
// comes after that, since naming may mark further jobs as skipped. Jobs point to their sources by
// index, so the source list must not be reordered or shortened in between.
XString OutputExtensionSource::Extension(const wchar_t* encoderName) {
  return EncoderOutputExtension(encoderName);
}

bool IsMultiEncoderName(const XString& codecName) {
  return codecName.CompareNoCase(kMultiEncoderEntry) == 0;
}

void ReadJobRunValues(const wchar_t* codecEntry, JobRunValues& run) {
  run.codecName = EncoderFromProfileEntry(codecEntry);
  run.encoderSettings = ReadCodecString(codecEntry, kCodecEncoderSettings);
  ReadOutputSettings(codecEntry, run.outputFolder, run.namingTemplate);
  // Looked up by the codec name, so codecName has to be filled first.
  run.outputExtension = EncoderOutputExtension(run.codecName.GetText());
  run.effectChain = ReadCodecString(codecEntry, kCodecEffectChain);
}

int32_t CountSubEncoders(const XString& codecName, const XString& encoderSettings) {
  if (!IsMultiEncoderName(codecName)) return 1;
  XKeyedStrings options;
  ParseOptions(options, encoderSettings.GetText(), 1);
  int32_t count = 0;
  // Counting stops at the first missing or empty number: with enc1, enc2 and enc4 the result is 2.
  for (int n = 1;; ++n) {
    XString value;
    XString name = XString::FromFormat(L"enc%d", n);
    if (!options.Get(name.GetText(), value) || value.IsEmpty()) break;
    ++count;
  }
  return count;
}

namespace {

// Encoder names and their extensions for one build: the description file of
// an encoder is read once however many jobs use it.
class ExtensionMemo {
 public:
  explicit ExtensionMemo(OutputExtensionSource* source) : source_(source) {}
  XString Get(const XString& encoder) {
    for (int64_t i = 0; i < names_.GetCount(); ++i)
      if (*names_.GetAt(i) == encoder) return *extensions_.GetAt(i);
    XString ext = source_->Extension(encoder.GetText());
    // The two lists run in parallel, an extension sitting at the index of its encoder's name, so
    // both must grow together.
    names_.Add(encoder.GetText());
    extensions_.Add(ext.GetText());
    return ext;
  }

 private:
  OutputExtensionSource* source_;
  XStringList names_;
  XStringList extensions_;
};

}  // namespace

void BuildJobList(const XKeyedList<SourceFileRecord>& sources, const JobRunValues& run,
                  RunJobList& jobs, OutputExtensionSource* extensions) {
  jobs.Clear();
  // Declared before the memo, which keeps only a pointer to it, so that it outlives the memo.
  OutputExtensionSource defaultSource;
  ExtensionMemo memo(extensions ? extensions : &defaultSource);
  const bool multi = IsMultiEncoderName(run.codecName);
  XKeyedStrings topLevel;
  ParseOptions(topLevel, run.encoderSettings.GetText(), 1);

  for (int64_t i = 0; i < sources.GetCount(); ++i) {
    const SourceFileRecord* source = sources.GetAt(i);
    // A skipped source makes no job but keeps its place: if the second of three is skipped, the
    // jobs carry sourceIndex 0 and 2.
    if (source->skip != 0) continue;
    for (int n = 1;; ++n) {
      if (!multi && n > 1) break;
      // The run's values are copied afresh on each pass, so what one sub-encoder overrides does
      // not leak into the next.
      XString destination = source->destination;
      XString encoder = run.codecName;
      XString settings = run.encoderSettings;
      XString folder = run.outputFolder;
      XString naming = run.namingTemplate;
      XString effects = run.effectChain;
      if (multi) {
        SubEncoderEntry entry;
        SubEncoderLookup found = FindSubEncoder(topLevel, n, entry);
        if (found == kSubEncoderEnd) break;
        if (found == kSubEncoderFound) {
          encoder = entry.name;
          settings = entry.settings;
          ReadOutputOptions(entry.outputOptions.GetText(), folder, naming);
          if (folder.IsEmpty()) folder = GetSpecialFolder(kCsidlVideo);
          if (naming.IsEmpty()) naming = kDefaultNamingTemplate;
          effects = entry.effectChain;
        }
        // An "enc" item without "=" runs with the run's own values.
      }
      RunJob* job = jobs.AddNew();
      job->sourceIndex = (int32_t)i;
      job->destination = destination;
      job->encoderName = encoder;
      // Asked for the encoder settled on above and not taken from run.outputExtension, because
      // each sub-encoder may write another file type.
      job->outputExtension = memo.Get(encoder);
      job->encoderSettings = settings;
      job->effectChain = effects;
      job->outputFolder = folder;
      job->namingTemplate = naming;
    }
  }
}

void BuildJobDestinations(const XKeyedList<SourceFileRecord>& sources, RunJobList& jobs,
                          OutputNameServices* services) {
  // 0x7FFFFFFF ms, about 24 days, is the furthest deadline the signed comparison in the sliced
  // version still takes as lying ahead, so the whole list is named in this one call.
  BuildJobDestinations(sources, jobs, 0, GetTickCount() + 0x7FFFFFFF, services);
}

// Returns the index to pass as from in the next call; the work is done once it equals the job
// count.
int64_t BuildJobDestinations(const XKeyedList<SourceFileRecord>& sources, RunJobList& jobs,
                             int64_t from, DWORD deadline, OutputNameServices* services) {
  int64_t i = from;
  // The naming settings are read once per slice, not once per job.
  const OutputNameBatch batch(services);
  for (int64_t done = 0; i < jobs.GetCount(); ++i, ++done) {
    // The minimum is checked first, so a call makes progress even when its deadline has already
    // passed. The signed difference survives the tick counter's wrap: at tick 0xFFFFFFF0 with
    // deadline 0x10 it is -32, not yet due.
    if (done >= kMinDestinationSlice && (LONG)(GetTickCount() - deadline) >= 0) return i;
    RunJob* job = jobs.GetAt(i);
    if (job->sourceIndex < 0 || job->sourceIndex >= sources.GetCount()) {
      // Marked only, not removed, so the indexes that a later slice resumes from stay valid.
      job->skip = 1;
      continue;
    }
    job->destination = BuildOutputFileName(*sources.GetAt(job->sourceIndex), job->outputFolder,
                                           job->namingTemplate, job->outputExtension, batch);
  }
  return i;
}

void RemoveSkippedJobs(RunJobList& jobs) {
  // Runs from the end because a removal shifts only the jobs behind it, which have been checked
  // already.
  for (int64_t i = jobs.GetCount() - 1; i >= 0; --i)
    if (jobs.GetAt(i)->skip == 1) jobs.RemoveAt(i);
}

uint64_t SumJobWork(const XKeyedList<SourceFileRecord>& sources, const RunJobList& jobs) {
  uint64_t total = 0;
  for (int64_t i = 0; i < jobs.GetCount(); ++i) {
    const int32_t s = jobs.GetAt(i)->sourceIndex;
    // A source counts once for each job that uses it: a 100-byte file with two sub-encoders adds
    // 200.
    if (s >= 0 && s < sources.GetCount()) total += sources.GetAt(s)->fileSize;
  }
  return total;
}
