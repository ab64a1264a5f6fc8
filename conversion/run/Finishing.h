#pragma once
// The end of a conversion run: the finished texts, the after-conversion
// action (turn off, hibernate, stand by, log off, restart) and which
// collected records are shown at the end. The window's own part (its stored
// position, the closing steps) is in WindowFinishing.h.
//
// The registry values live directly under the settings root (the product
// key): "WkvSkipedFinish", "Wkv-DisplayInfo" and "Wkv-NoDisplayError".
#include <windows.h>

#include <cstdint>

#include "ConversionRecords.h"
#include "XLists.h"
#include "XString.h"

// What the computer does when the run is over. Never stored: every run
// starts with kAfterNothing.
enum AfterConversionAction : uint32_t {
  kAfterNothing = 0,
  kAfterTurnOff = 1,
  kAfterHibernate = 2,
  kAfterStandBy = 3,
  kAfterLogOff = 4,
  kAfterRestart = 5,
};

// Command ids of the Options menu's after-conversion items.
constexpr int kCommandAfterNothing = 40007;
constexpr int kCommandAfterTurnOff = 40008;
constexpr int kCommandAfterHibernate = 40009;
constexpr int kCommandAfterStandBy = 40010;
constexpr int kCommandAfterLogOff = 40011;
constexpr int kCommandAfterRestart = 40023;
constexpr int kCommandSkipFinished = 40021;

// The action a menu command chooses; -1 for any other command.
int32_t AfterConversionActionForCommand(int commandId);
// The command whose item carries the check mark for the action; 0 for a
// value that is no action.
int AfterConversionCommandForAction(uint32_t action);

// ---- Power actions ----

// The one place where the program asks the system to turn off, hibernate,
// stand by, log off or restart. Tests install their own so that nothing of
// the kind really happens.
class SystemPowerActions {
 public:
  virtual ~SystemPowerActions() {}
  // Carries out action 1..5 (other values do nothing). The system's answer
  // is not examined: a refused request leaves the machine running.
  virtual void Request(uint32_t action);
};
// Installs the power actions used from now on (null restores the system's);
// answers the previous ones.
SystemPowerActions* SetSystemPowerActions(SystemPowerActions* actions);

// Enables "SeShutdownPrivilege" in the process token. False when the token
// cannot be opened, the privilege is unknown or it could not be enabled (the
// token does not hold it).
bool EnableShutdownPrivilege();

// For an action other than 0: ends the request that kept the system awake,
// enables the shutdown privilege (its result is not needed: without it the
// request simply fails) and requests the action. False when there was none.
bool RunAfterConversionAction(uint32_t action);

// ---- What is shown at the end ----

// "WkvSkipedFinish": non-zero closes the window as soon as the run has
// finished.
uint32_t ReadSkipFinishedMessage();
// The Options menu's toggle: the new value (1 when it was 0, else 0), written
// to "WkvSkipedFinish".
uint32_t ToggleSkipFinishedMessage(uint32_t current);
// "Wkv-DisplayInfo" is set: information records are shown at the end.
bool InformationLogWanted();
// "Wkv-NoDisplayError" is clear: error records are shown at the end.
bool ErrorLogWanted();
// Empties the lists the user does not want to see: the information list
// unless "Wkv-DisplayInfo" is set, the error list when "Wkv-NoDisplayError"
// is set.
void DropUnwantedResults(XKeyedList<ConversionResult>& errors,
                         XKeyedList<ConversionResult>& information);

// ---- Finishing texts and steps ----

// "Converted 3 Files to <codec>" ("File" for one; the count with the user's
// digit grouping).
XString ConvertedFilesLine(int32_t jobCount, const wchar_t* codecName);
// "[Finished] Trevalo Halberon".
XString FinishedWindowTitle();
// "Finalizing DSP Effects...".
XString FinalizingStatusText();
// "Completed in " and the elapsed time in the long form ("Completed in less
// than 1 Second" under a second).
XString CompletedInText(uint32_t elapsedMs);
// The state after FinishConversion: 2 (finalizing) on the first pass with an
// effect chain, otherwise 3 (finished).
uint32_t FinishNextState(const XString& effectChain, bool secondPass);
// The finished window closes by itself when "Skip Finished Message" is on or
// any error was collected.
bool CloseAtOnceWhenFinished(uint32_t skipFinishedMessage, int64_t errorCount);
