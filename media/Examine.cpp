// ffprobe examination and the pre-scan worker.
#include "Examine.h"

#include <process.h>

#include <vector>

#include "ChildProcess.h"
#include "CodecDiscovery.h"
#include "FileSizeCache.h"
#include "Paths.h"
#include "SourceFileRecord.h"

namespace {

// Appends what the pipe holds now; answers the number of bytes added.
uint64_t AppendPipeBytes(XPipe& pipe, XByteBuffer& out, uint8_t* broken = nullptr) {
  XByteBuffer* got = pipe.ReadAvailable(broken);
  uint64_t n = got->writePos;
  if (n == 0) return 0;
  uint64_t old = out.GetSize();
  if (!out.Resize(old + n, true, false)) return 0;
  memcpy(out.data + old, got->data, (size_t)n);
  return n;
}

}  // namespace

XString GetDurationText(JSON::Object* object) {
  if (!object) return XString();
  return object->GetString(L"duration");
}

XString ReadPipeText(XPipe& pipe) { return pipe.ReadText(nullptr); }

bool IsProbeablePath(const wchar_t* path) {
  if (!path || !*path) return false;
  for (const wchar_t* p = path; *p; ++p)
    if (*p == L'"' || *p < 0x20) return false;
  return true;
}

// How long the probe's reader waits when the pipe holds nothing new.
constexpr DWORD kProbePollMs = 10;
// How long a cancelled examination waits for its ended ffprobe to go.
constexpr DWORD kProbeEndWaitMs = 5000;

namespace {

XString ProbeCommandLine(const wchar_t* path, const wchar_t* options) {
  XString command;
  command.Format(L"\"%sffprobe.exe\" -hide_banner -of json -show_format %s \"%s\"",
                 MediaProgramFolder().GetText(), options ? options : L"", path);
  return command;
}

// Reads what an ended child wrote until the pipe breaks. The pipe can still
// be filling when the child is already seen as ended (seen under load: the
// whole output missed), and it breaks only once the last write end is
// closed; a write end some other process still holds bounds the wait.
void DrainEndedChild(XPipe& pipe, XByteBuffer& bytes) {
  const DWORD start = GetTickCount();
  for (;;) {
    uint8_t broken = 0;
    const uint64_t got = AppendPipeBytes(pipe, bytes, &broken);
    if (broken || (got == 0 && GetTickCount() - start > kProbeEndWaitMs)) return;
    if (got == 0) Sleep(kProbePollMs);
  }
}

// Gathers the child's output until it ends (true) or the cancel event is
// set (false). Bytes are gathered whole and converted once: a UTF-8
// character may be split between two reads.
bool CollectUntilEnd(const ChildProcess& child, XPipe& pipe, HANDLE cancelEvent,
                     XByteBuffer& bytes) {
  for (;;) {
    if (cancelEvent && WaitForSingleObject(cancelEvent, 0) == WAIT_OBJECT_0) return false;
    if (child.HasEnded()) {
      DrainEndedChild(pipe, bytes);
      return true;
    }
    if (AppendPipeBytes(pipe, bytes) == 0) {
      // Nothing new: a short wait for the child's end or the cancel instead
      // of spinning; the pipe is looked at again right after. The child's
      // end wakes the wait at once, so the wait only bounds how long a child
      // that has filled the pipe waits for it to be drained.
      child.Wait(kProbePollMs, cancelEvent);
    }
  }
}

// The gathered UTF-8 bytes as text; empty when there are none.
XString Utf8Text(XByteBuffer& bytes) {
  uint64_t n = bytes.GetSize();
  if (n == 0 || !bytes.Resize(n + 1, true, false)) return XString();
  bytes.data[n] = 0;
  return XString::FromMultiByte(reinterpret_cast<const char*>(bytes.data), true);
}

enum class ProbeRun { kCancelled, kFailed, kEnded };

// One ffprobe run to its end; its output gathered into bytes.
ProbeRun RunProbeOnce(const XString& commandLine, HANDLE cancelEvent, XByteBuffer& bytes) {
  XPipe pipe;
  if (!pipe.Create(false)) return ProbeRun::kFailed;
  ChildProcess child;
  if (!child.StartOnPipes(commandLine, kPipedToolFlags, pipe, nullptr)) return ProbeRun::kFailed;
  if (!CollectUntilEnd(child, pipe, cancelEvent, bytes)) {
    // Nobody reads what a cancelled ffprobe would still find, and a stuck
    // one would otherwise outlive the program.
    child.Terminate(1);
    child.Wait(kProbeEndWaitMs);
    return ProbeRun::kCancelled;
  }
  return ProbeRun::kEnded;
}

}  // namespace

bool RunProbe(const wchar_t* path, HANDLE cancelEvent, const wchar_t* options, XString& output) {
  output.Assign(nullptr);
  if (!IsProbeablePath(path)) return false;
  const XString commandLine = ProbeCommandLine(path, options);
  XByteBuffer bytes;
  ProbeRun run = RunProbeOnce(commandLine, cancelEvent, bytes);
  // ffprobe answers every file, one it cannot read with an empty object: a
  // run that wrote nothing at all never got to the file (seen now and then
  // under a loaded Wine) and is made once more.
  if (run == ProbeRun::kEnded && bytes.GetSize() == 0)
    run = RunProbeOnce(commandLine, cancelEvent, bytes);
  if (run != ProbeRun::kEnded) return false;
  output = Utf8Text(bytes);
  return true;
}

void ReadProbeOutput(const XString& output, uint64_t& durationMs, XTagSet* tags) {
  durationMs = 0;
  int position = 1;
  JSON::AnyType* root = JsonParse(output, position);
  if (!root) return;
  JSON::Object* format = root->AsObject()->Get(L"format")->AsObject();

  double seconds = XString::ToDouble(GetDurationText(format).GetText());
  double ms = seconds * 1000.0;
  // Out-of-range or NaN values would make the conversion undefined.
  durationMs = (ms >= 0.0 && ms < 9.2e18) ? (uint64_t)(int64_t)ms : 0;

  if (tags) {
    JSON::Object* list = format->Get(L"tags")->AsObject();
    for (int64_t i = 0; i < list->GetCount(); ++i) {
      XString name = list->GetKeyAt(i);
      if (name.IsEmpty()) continue;
      JSON::AnyType* value = list->GetValueAt(i);
      XString text;
      if (value && value->Type() == JSON::kString) text = value->AsString()->value;
      tags->Add(name.GetText(), text.GetText());
    }
  }
  delete root;
}

bool ProbeMediaFile(const wchar_t* path, HANDLE cancelEvent, uint64_t& durationMs, XTagSet* tags) {
  durationMs = 0;
  XString output;
  if (!RunProbe(path, cancelEvent, L"", output)) {
    // Only a cancel counts as an interruption; every other failure is an
    // examination that found nothing.
    return !(cancelEvent && WaitForSingleObject(cancelEvent, 0) == WAIT_OBJECT_0);
  }
  ReadProbeOutput(output, durationMs, tags);
  return true;
}

int32_t PrescanProbeCount(uint32_t processorCount) {
  if (processorCount < 1) return 1;
  return processorCount > (uint32_t)kMaxPrescanProbes ? kMaxPrescanProbes
                                                      : (int32_t)processorCount;
}

namespace {

// What the threads of one pre-scan share.
struct PrescanShare {
  XKeyedList<SourceFileRecord>* list = nullptr;
  XEvent* stopEvent = nullptr;
  PrescanGate* gate = nullptr;
  int32_t wanted = 1;
  // Sizes alone are taken from folder listings; with examinations each
  // size is searched after its file's examination.
  FileSizeCache* sizes = nullptr;
  std::atomic<int64_t> next{0};   // the next record to take
  std::atomic<int32_t> live{0};   // threads still taking records
  std::atomic<int32_t> held{0};   // threads waiting on the gate
};

// Waits while the gate is held; false when the stop event ended the wait.
bool PassGate(PrescanShare& share) {
  PrescanGate* gate = share.gate;
  if (!gate || !gate->pause.load()) return !IsSignalled(share.stopEvent);
  ++share.held;
  while (gate->pause.load() && !IsSignalled(share.stopEvent)) {
    // Set only once no thread is in the middle of an examination.
    gate->waiting = share.held.load() == share.live.load() ? 1 : 0;
    Sleep(25);
  }
  --share.held;
  gate->waiting = 0;
  return !IsSignalled(share.stopEvent);
}

// Examines one record up to the wanted level; false when the stop event
// interrupted it.
bool ExamineRecord(SourceFileRecord& record, int32_t wanted, HANDLE cancel,
                   FileSizeCache* sizes) {
  if (ReadScanLevel(record) >= wanted) return true;
  if (wanted == 2) {
    XTagSet tags;
    uint64_t duration = 0;
    // An interrupted examination stores nothing, so the record keeps its
    // level and a later pre-scan examines it again.
    if (!ProbeMediaFile(record.path.GetText(), cancel, duration, &tags)) return false;
    record.durationMs = duration;
    tags.Serialise(record.tags);
  }
  record.fileSize = sizes ? sizes->SizeOf(record.path) : SearchFileSize(record.path);
  PublishScanLevel(record, wanted);
  return true;
}

void TakeRecords(PrescanShare& share) {
  HANDLE cancel = share.stopEvent ? share.stopEvent->handle : nullptr;
  for (;;) {
    if (!PassGate(share)) break;
    // The count is read anew for every record: the list may still grow.
    const int64_t i = share.next++;
    if (i >= share.list->GetCount()) break;
    if (!ExamineRecord(*share.list->GetAt(i), share.wanted, cancel, share.sizes)) break;
  }
  --share.live;
}

unsigned __stdcall HelperEntry(void* argument) {
  TakeRecords(*static_cast<PrescanShare*>(argument));
  return 0;
}

}  // namespace

void ProbeFiles(XEvent* stopEvent, const PrescanRequest& request, int32_t probes,
                PrescanGate* gate) {
  if (!request.list) return;
  PrescanShare share;
  share.list = request.list;
  share.stopEvent = stopEvent;
  share.gate = gate;
  share.wanted = request.WantedLevel();
  // Sizes alone need no child process: one thread is quickest.
  const int32_t threads = share.wanted == 2 && probes > 1 ? probes : 1;
  share.live = threads;
  FileSizeCache sizes;
  if (share.wanted == 1) share.sizes = &sizes;
  std::vector<HANDLE> helpers;
  for (int32_t t = 1; t < threads; ++t) {
    HANDLE h = (HANDLE)_beginthreadex(nullptr, 0, HelperEntry, &share, 0, nullptr);
    if (h) helpers.push_back(h); else --share.live;
  }
  TakeRecords(share);
  // The share lives on this stack: every helper has ended before it goes.
  for (HANDLE h : helpers) {
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
  }
}

uint32_t ProbeFilesThread(XEvent* stopEvent, void* request) {
  auto* asked = static_cast<const PrescanRequest*>(request);
  if (!asked) return 0;
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  ProbeFiles(stopEvent, *asked, PrescanProbeCount(info.dwNumberOfProcessors), nullptr);
  return 0;
}
