#pragma once
// Examining media files with ffprobe, and the pre-scan worker that fills the
// source-file list with sizes, durations and container tags.
//
// ffprobe lies in the media program folder (MediaProgramFolder) and is run as
//   "<folder>ffprobe.exe" -hide_banner -of json -show_format <options> "<path>"
// with its standard output read through a pipe. Only the "format" object's
// "duration" string and its "tags" members are read from the JSON.
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "Json.h"
#include "TagSet.h"
#include "XEvent.h"
#include "XLists.h"
#include "XPipe.h"
#include "XString.h"

class SourceFileRecord;

// The member "duration" of the object when it is a JSON string, else "".
XString GetDurationText(JSON::Object* object);

// What the child wrote into the pipe since the last call, in the system code
// page; empty when nothing came. (ffprobe's own output is UTF-8 and is read
// through RunProbe instead.)
XString ReadPipeText(XPipe& pipe);

// True when the path may be put on ffprobe's command line: it holds no double
// quote and no control character, which no Windows file name has and which
// could otherwise end the quoted argument and add options.
bool IsProbeablePath(const wchar_t* path);

// Runs ffprobe on one file with the given option text in the middle (empty
// for the main program) and collects all of its standard output, converted
// once from UTF-8. Returns false, with output empty, when the path is not
// probeable, the child cannot be started, or the cancel event (may be null)
// was set before it ended; a cancelled ffprobe is ended before the return.
bool RunProbe(const wchar_t* path, HANDLE cancelEvent, const wchar_t* options, XString& output);

// One examination: durationMs is set to 0 first, then to the format's
// duration in milliseconds; the container's tags are appended to tags (when
// given) in their order in the output. Failures leave 0 and add nothing.
// Returns false only when the cancel event interrupted the examination.
bool ProbeMediaFile(const wchar_t* path, HANDLE cancelEvent, uint64_t& durationMs, XTagSet* tags);

// Reads ffprobe's JSON output: the duration in ms and, when tags is given,
// the tags of "format". Invalid JSON gives 0 and no tags.
void ReadProbeOutput(const XString& output, uint64_t& durationMs, XTagSet* tags);

// What a pre-scan is asked to do: the list, and how deep to examine it. At
// level 2 (wantsMediaInfo) each record gets its size, duration and tags, at
// level 1 its size only; a record examined less deeply before (a window that
// wanted less) is below the wanted level and examined again.
struct PrescanRequest {
  XKeyedList<SourceFileRecord>* list = nullptr;
  bool wantsMediaInfo = false;

  // What a record's scanLevel shows once this pre-scan has read it.
  int32_t WantedLevel() const { return wantsMediaInfo ? 2 : 1; }
};

// What holds a pre-scan between files. While pause is set no examination
// starts (the threads are never suspended: one held inside process creation
// would hold the loader's lock); waiting is set while every thread of the
// pre-scan waits on it, so nothing is being examined.
struct PrescanGate {
  std::atomic<uint8_t> pause{0};
  std::atomic<uint8_t> waiting{0};
};

// How many files the pre-scan examines at once at level 2: one ffprobe child
// per processor, at most kMaxPrescanProbes.
constexpr int32_t kMaxPrescanProbes = 8;
int32_t PrescanProbeCount(uint32_t processorCount);

// The pre-scan over the request's list: every record below the wanted level
// gets its size (and at level 2 its duration and tag block); its level is
// written last. At level 2 up to probes records are examined at once, each
// result stored in its own record; records are taken in list order. A record
// whose examination the stop event interrupts keeps its level. gate may be
// null.
void ProbeFiles(XEvent* stopEvent, const PrescanRequest& request, int32_t probes,
                PrescanGate* gate);

// The pre-scan as a WorkerThread routine; argument: a PrescanRequest that
// outlives the thread; as many probes as PrescanProbeCount gives for this
// computer.
uint32_t ProbeFilesThread(XEvent* stopEvent, void* request);
