// ffprobe examination and the pre-scan worker.
#include "Examine.h"

#include "ChildProcess.h"
#include "CodecDiscovery.h"
#include "Paths.h"
#include "SourceFileRecord.h"

bool MediaInfoWanted = false;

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

}  // namespace

bool RunProbe(const wchar_t* path, HANDLE cancelEvent, const wchar_t* options, XString& output) {
  output.Assign(nullptr);
  if (!IsProbeablePath(path)) return false;

  XPipe pipe;
  if (!pipe.Create(false)) return false;
  ChildProcess child;
  if (!child.StartOnPipes(ProbeCommandLine(path, options),
                          CREATE_NO_WINDOW | NORMAL_PRIORITY_CLASS, pipe, nullptr))
    return false;

  XByteBuffer bytes;
  if (!CollectUntilEnd(child, pipe, cancelEvent, bytes)) {
    // Nobody reads what a cancelled ffprobe would still find, and a stuck
    // one would otherwise outlive the program.
    child.Terminate(1);
    child.Wait(kProbeEndWaitMs);
    return false;
  }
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

uint32_t ProbeFilesThread(XEvent* stopEvent, void* sourceFileList) {
  auto* list = static_cast<XKeyedList<SourceFileRecord>*>(sourceFileList);
  if (!list) return 0;
  const int32_t wanted = MediaInfoWanted ? 2 : 1;
  HANDLE cancel = stopEvent ? stopEvent->handle : nullptr;
  for (int64_t i = 0; i < list->GetCount(); ++i) {
    if (IsSignalled(stopEvent)) return 0;
    SourceFileRecord* record = list->GetAt(i);
    if (ReadScanLevel(*record) >= wanted) continue;

    if (wanted == 2) {
      XTagSet tags;
      uint64_t duration = 0;
      // An interrupted examination stores nothing, so the record keeps its
      // level and a later pre-scan examines it again.
      if (!ProbeMediaFile(record->path.GetText(), cancel, duration, &tags)) return 0;
      record->durationMs = duration;
      tags.Serialise(record->tags);
    }

    XFolderScan scan(record->path);
    uint64_t size = scan.Next() ? scan.GetSize() : 0;
    record->fileSize = size;
    PublishScanLevel(*record, wanted);
  }
  return 0;
}
