#pragma once
// The run's source-file list, the main program's command line, path list
// files, and the hand-over of files from a second copy of the program to the
// copy whose options window is open.
//
// Path list file: UTF-16LE, no byte-order mark written (one is skipped at the
// start of any line when read), each full path followed by CR LF; a line may
// also end at a lone LF or CR; empty lines are ignored; nothing is trimmed.
//
// Hand-over: while an options window exists it holds the named event
// kHandOverEventName. A second copy started with `-list_to_conv` alone appends
// its sorted paths to kHandOverFileName in the user's own application-data
// folder, sets the event and ends; the options window's timer takes them.
#include <windows.h>
#include <shellapi.h>
#include <cstdint>

#include "SourceFileRecord.h"
#include "TagSet.h"
#include "XEvent.h"
#include "XLists.h"
#include "XString.h"

// The run's files, in list order; every name of the keyed list is empty.
// runEvent is unnamed until the debug mode replaces it by its named event.
class SourceFileList : public XKeyedList<SourceFileRecord> {
 public:
  XEvent runEvent;

  SourceFileList() { runEvent.Create(nullptr); }
};

// ---- What the command line asks for ----

// The parser's result. An option that is absent leaves its field unset, and
// the process-wide value it stands for stays as it was.
struct CommandLineResult {
  bool skipReadyToConvert = false;      // `skip_ready_to_conv`
  bool settingsKeySuffixGiven = false;  // `additionalprofile`, also with an empty value
  XString settingsKeySuffix;
  bool namingExtrasRead = false;        // `dynamic_naming_extras` named a file read whole
  XTagSet namingExtras;
};

// Makes the result the process-wide values: the one place they are written.
// Called once, before any window or worker exists.
void ApplyCommandLineResult(const CommandLineResult& result);

// ---- Process-wide values that the command line sets ----

// Set by `skip_ready_to_conv`: the options window is not shown.
bool SkipReadyToConvert();
// Filled from the tag-block file named by `dynamic_naming_extras`; lent to the
// output name builder.
const XTagSet& NamingExtraTags();
// (`additionalprofile` sets SettingsKeySuffix, declared with CodecSettingsKey.)

// ---- Names ----

constexpr const wchar_t* kOptionListToConvert = L"list_to_conv";
constexpr const wchar_t* kOptionSignalEventGotFiles = L"signal_event_got_files";
constexpr const wchar_t* kOptionSkipReadyToConvert = L"skip_ready_to_conv";
constexpr const wchar_t* kOptionAdditionalProfile = L"additionalprofile";
constexpr const wchar_t* kOptionDynamicNamingExtras = L"dynamic_naming_extras";

constexpr const wchar_t* kHandOverEventName = L"evtCanAddFilesToExistingHb";
constexpr const wchar_t* kHandOverFileName = L"AddFilesToExistingHb.bin";
constexpr const wchar_t* kHandOverSubFolder = L"TrevaloVideo\\";

// ---- Command line ----

// Applies the process's command line to the run's list and fills result
// with the rest it asks for. False when its files were handed to a running
// copy and the program is to end; true otherwise.
bool ProcessCommandLine(XKeyedList<SourceFileRecord>& list, CommandLineResult& result);
// The same for options already parsed (ParseCommandLine of any line).
bool ProcessCommandLineOptions(XKeyedList<SourceFileRecord>& list, const XKeyedStrings& options,
                               CommandLineResult& result);

// Replaces tags by the TagBlock held in the file when the whole file can be
// read; otherwise leaves them as they were. The file is left in place.
bool LoadNamingExtras(const XString& path, XTagSet& tags);

// Creates or opens the named manual-reset event, sets it and closes it.
void SignalNamedEvent(const wchar_t* name);

// ---- Path list files ----

// True for a line that can be a file's path: not empty, and free of double
// quotes and control characters, which no Windows name holds and which could
// otherwise end a quoted argument on ffprobe's or ffmpeg's command line. List
// files come from outside programs; other lines are passed over.
bool IsListablePath(const XString& line);

// The listable lines of a path list file, sorted ascending ASCII
// case-insensitively. False (and an empty list) when it cannot be opened.
bool ReadPathListFile(const XString& path, XStringList& lines);
// Creates the file anew with one line per path. False when it could not be
// written completely (a partly written file is removed).
bool WritePathListFile(const XString& path, const XStringList& paths);

// Appends one record per listable line of the list file, in sorted order
// and without a duplicate check, then deletes the file when it lies in the
// user's temporary folder (lists made by the suite's own programs always
// do; a list the user named elsewhere is the user's and stays).
void LoadListFile(XKeyedList<SourceFileRecord>& list, const XString& path);

// True when the path, made absolute and with its ".." parts resolved, lies
// inside the user's temporary folder (at any depth).
bool IsInTempFolder(const XString& path);

// ---- Hand-over ----

// The user's application-data folder + "TrevaloVideo\". Empty when the
// system names no such folder: the hand-over then does not happen, rather
// than fall back to a folder that other users can write.
XString HandOverFolder();
// HandOverFolder() + kHandOverFileName; empty with it.
XString HandOverFilePath();

// Second-copy side: when an options window exists, appends the list file's
// paths to the hand-over file, sets the event, deletes the list file (as
// LoadListFile would) and answers true. False, with the list file left for
// LoadListFile, when there is nobody to hand over to or the hand-over file
// cannot be written.
bool HandOverToRunningInstance(const XString& listPath);

// Options-window side, for its 500 ms timer: when the held hand-over event is
// signalled, reads the hand-over file (removing it while it is held, so that
// nobody can append in between), adds each listable path not listed yet,
// resets the event and answers true. False when the event is not signalled
// or the file cannot be opened yet (the event then stays set and the next
// tick tries again).
bool TakeHandedOverFiles(XKeyedList<SourceFileRecord>& list, XEvent& handOverEvent);

// ---- Adding files ----

// Appends a record for the path unless check is set and a record with that
// path (ASCII case-insensitive) exists, which then becomes current.
void AddFileIfNew(XKeyedList<SourceFileRecord>& list, const wchar_t* path, bool check);

// True when the extension (with its dot) is one of the list's (ASCII
// case-insensitive).
bool HasListedExtension(const XString& path, const XStringList& extensions);

// Adds every file with a listed extension in the folder tree, at any depth,
// in the order the file system gives them. Folders inside the tree that are
// junctions, symbolic links or other name-surrogate reparse points are not
// entered, so a link back up the tree cannot make the walk endless and no
// file outside the tree is taken in. The walk keeps its own stack, so a deep
// tree cannot exhaust the thread's.
void AddFolderFiles(XKeyedList<SourceFileRecord>& list, const XString& folder,
                    const XStringList& extensions);

// What a drop adds: each existing folder through AddFolderFiles, each file
// with a listed extension through AddFileIfNew (checked); others, and names
// that IsListablePath refuses, are ignored.
void AddDroppedPaths(XKeyedList<SourceFileRecord>& list, const XStringList& paths,
                     const XStringList& extensions);
// Every name of a WM_DROPFILES drop, whole whatever its length.
void ReadDropNames(HDROP drop, XStringList& names);
// The whole drop with the decoder extensions, under the wait cursor.
void AddDroppedFiles(XKeyedList<SourceFileRecord>& list, HDROP drop);

// Records whose skip is 0.
int64_t CountFilesToConvert(const XKeyedList<SourceFileRecord>& list);
// "1 File", "0 Files", "1,234 Files" (the user's digit grouping).
XString FileCountCaption(int64_t count);
