#pragma once
// The ffmpeg runner: the routine of an encoder slot's runner thread
// (EncodeJob::RunFfmpeg) and the pure pieces it is made of, each usable on
// its own: the command line, the filter-option merge, the progress lines,
// the priority table and the run's temporary output.
//
// The child is started as
//   "<folder><program>" -i "<source>" <options> -y -ignore_unknown -hide_banner
//     -progress "<progress file>" -loglevel 16 "<temporary output>"
// and writes "name=value" lines to the progress file, of which "out_time_ms="
// (microseconds, despite the name), "fps=" and the closing "progress=end"
// are read. A job succeeds only when the child ended with exit code 0 after
// that closing line and left a non-empty output.
#include <windows.h>

#include <cstdint>

#include "CommandLineTokens.h"
#include "ConversionRecords.h"
#include "XString.h"

// The command line of one child; the six texts go in unchanged.
XString FormatFfmpegCommandLine(const XString& folder, const XString& program,
                                const XString& source, const XString& options,
                                const XString& progressPath, const XString& outputPath);

// The program to run: "ffmpeg-lgpl.exe" (any case) gives way to a
// "-gpl.exe" sibling in the folder when one is there.
XString ResolveFfmpegProgram(const XString& folder, const XString& program);

// True for a bare file name that can only name a file of the program folder:
// not empty, no "\", "/" or ":" and no "..". The program comes from an
// encoder's description file, which anybody who can drop a file there
// writes.
bool IsProgramFolderFileName(const XString& program);

// " -filter:v " becomes " -vf " and " -filter:a " becomes " -af " (also at
// the ends of the text), then every "-vf" and every "-af" are merged.
XString RewriteFilterOptions(const XString& options);

// Merges every option "-<name>" (ASCII case-insensitive) of an ffmpeg option
// text into one "-<name> <values joined with ', '>" at the place of the first;
// the value is quoted when it holds a comma, a blank or a quote. The text is
// split the way the child's own command-line parser splits it (double quotes
// group, backslashes escape quotes), so quoted values of other options come
// out as they went in; with fewer than two such options, or no values to
// join, the text is returned unchanged.
XString MergeFilterOptionText(const wchar_t* name, const XString& text);

// Handles complete progress lines (LF-separated, CR ignored): "out_time_ms="
// sets the job's percent from its durationMs (0 counts as 1; a negative one,
// not yet known, leaves the percent alone), "fps=" its fps
// under fpsMutex; names are case-sensitive, other lines are ignored. True
// when the text held "progress=end", which the child writes only once it
// has finished its work.
// outTimeMs, when given, takes the last position read (ms).
bool HandleProgressText(EncodeJob& job, const XString& text, int64_t* outTimeMs = nullptr);

// The child's main-thread priority and process class for a priority level.
struct PriorityRow {
  int threadPriority;
  DWORD priorityClass;
};
PriorityRow PriorityForLevel(int32_t level);

// Reserves the run's output: a new empty file beside the destination named
// "<destination without extension>.~trv<hex><extension>", so the child
// picks the muxer the destination's extension asks for. False when no such
// file could be created (the folder is missing or not writable).
bool ReserveTemporaryOutput(const XString& destination, XString& temporaryPath);

// Moves the finished output onto the destination in one step, replacing an
// existing file.
bool MoveOutputIntoPlace(const XString& temporaryPath, const XString& destination);

// The error texts of a child that failed without saying why.
XString ExitCodeErrorText(int64_t exitCode);
// "<source>: Source file not found", for a source gone when its job starts.
XString MissingSourceErrorText(const XString& sourcePath);
constexpr const wchar_t* kOverwriteError =
    L"Error overwriting destination file (check no other program has the file open and the file is "
    L"not read only)";
constexpr const wchar_t* kNoOutputError = L"Error converting file (ffmpeg wrote no output)";
constexpr const wchar_t* kProgramOutsideError =
    L"Error running Halberon ffmpeg (the encoder's program must be a file in the program folder)";
// A child that ended with exit code 0 without saying it had finished.
constexpr const wchar_t* kUnfinishedError =
    L"Error converting file (ffmpeg ended before finishing)";

// How long the runner waits for a terminated child, and its poll interval
// (it waits on the child and its stop event for at most that long, so it
// sees either at once). The child writes its progress file every half
// second; pause, priority and cancel requests are taken within a pass.
constexpr DWORD kEndWaitMs = 6666;
constexpr DWORD kRunnerPollMs = 100;
// While the child's pipes stay empty they are looked at every this many
// passes; after a pass that found output, on every pass.
constexpr uint32_t kQuietPipePasses = 4;
// How long a child whose source's duration was not handed in runs before
// the duration is probed. A job that ends sooner is never probed: its
// duration is the position the child reached, and a batch of short clips
// runs no ffprobe beside every encode.
constexpr DWORD kProbeDelayMs = 3000;
