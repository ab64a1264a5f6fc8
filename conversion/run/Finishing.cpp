// The end of a conversion run: finished texts, the after-conversion action
// and the records shown at the end.
#include "Finishing.h"

#include "Formatting.h"
#include "Progress.h"
#include "Registry.h"

namespace {

// Each step here stands alone and is called by the run's end as needed. One table turns a menu
// command into an action number and back, and the chosen action is carried out through a
// replaceable object held in powerActions, the one piece of changeable state in the file. Stored
// registry flags decide which result lists keep their records, while the remaining functions build
// texts or pick the next step from their arguments alone.
const wchar_t kValueSkipFinished[] = L"WkvSkipedFinish";
const wchar_t kValueDisplayInfo[] = L"Wkv-DisplayInfo";
const wchar_t kValueNoDisplayError[] = L"Wkv-NoDisplayError";

// The index is the action number, so the order must follow AfterConversionAction. Restart's id,
// 40023, does not continue the run 40007 to 40011, which is why a table is searched instead of
// subtracting a base.
const int kActionCommands[6] = {kCommandAfterNothing, kCommandAfterTurnOff,
                                kCommandAfterHibernate, kCommandAfterStandBy,
                                kCommandAfterLogOff,  kCommandAfterRestart};

SystemPowerActions systemPowerActions;
SystemPowerActions* powerActions = &systemPowerActions;

}  // namespace

int32_t AfterConversionActionForCommand(int commandId) {
  for (int32_t i = 0; i < 6; ++i)
    if (kActionCommands[i] == commandId) return i;
  return -1;
}

int AfterConversionCommandForAction(uint32_t action) {
  return action < 6 ? kActionCommands[action] : 0;
}

// ---- Power actions ----

void SystemPowerActions::Request(uint32_t action) {
  switch (action) {
    case kAfterTurnOff: ExitWindowsEx(EWX_POWEROFF, 0); break;
    // The first argument picks the sleep state: FALSE hibernates, TRUE suspends.
    case kAfterHibernate: SetSystemPowerState(FALSE, FALSE); break;
    case kAfterStandBy: SetSystemPowerState(TRUE, FALSE); break;
    case kAfterLogOff: ExitWindowsEx(EWX_LOGOFF, 0); break;
    case kAfterRestart: ExitWindowsEx(EWX_REBOOT, 0); break;
    default: break;
  }
}

SystemPowerActions* SetSystemPowerActions(SystemPowerActions* actions) {
  SystemPowerActions* previous = powerActions;
  // Only the pointer is kept, so the caller still owns the object and must keep it alive until
  // another one is installed.
  powerActions = actions ? actions : &systemPowerActions;
  return previous;
}

bool EnableShutdownPrivilege() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
    return false;
  TOKEN_PRIVILEGES wanted = {};
  wanted.PrivilegeCount = 1;
  bool ok = LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &wanted.Privileges[0].Luid) != 0;
  if (ok) {
    wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    SetLastError(ERROR_SUCCESS);
    // The call succeeds also when the token lacks the privilege; only the
    // last error tells that nothing was enabled.
    ok = AdjustTokenPrivileges(token, FALSE, &wanted, 0, nullptr, nullptr) != 0 &&
         GetLastError() == ERROR_SUCCESS;
  }
  // Reached whether or not the lookup and the adjustment worked, so the token handle is closed on
  // every path.
  CloseHandle(token);
  return ok;
}

bool RunAfterConversionAction(uint32_t action) {
  if (action == kAfterNothing) return false;
  // ES_CONTINUOUS alone clears the flags set earlier by the same thread. The state belongs to a
  // thread, so this must run on the one that asked to keep the system awake.
  SetThreadExecutionState(ES_CONTINUOUS);
  EnableShutdownPrivilege();
  powerActions->Request(action);
  return true;
}

// ---- What is shown at the end ----

uint32_t ReadSkipFinishedMessage() { return RegReadDword(kValueSkipFinished, nullptr, nullptr); }

uint32_t ToggleSkipFinishedMessage(uint32_t current) {
  const uint32_t next = current == 0 ? 1 : 0;
  RegWriteDword(next, kValueSkipFinished, nullptr, nullptr);
  return next;
}

bool InformationLogWanted() { return RegReadDword(kValueDisplayInfo, nullptr, nullptr) != 0; }

bool ErrorLogWanted() { return RegReadDword(kValueNoDisplayError, nullptr, nullptr) == 0; }

// Afterwards a cleared list counts 0, so an error count for CloseAtOnceWhenFinished has to be
// taken before this call.
void DropUnwantedResults(XKeyedList<ConversionResult>& errors,
                         XKeyedList<ConversionResult>& information) {
  if (!InformationLogWanted()) information.Clear();
  if (!ErrorLogWanted()) errors.Clear();
}

// ---- Finishing texts and steps ----

XString ConvertedFilesLine(int32_t jobCount, const wchar_t* codecName) {
  XString line(L"Converted ");
  line += FormatGroupedNumber(jobCount);
  line += jobCount == 1 ? L" File to " : L" Files to ";
  line += codecName;
  return line;
}

XString FinishedWindowTitle() { return XString(L"[Finished] Trevalo Halberon"); }

XString FinalizingStatusText() { return XString(L"Finalizing DSP Effects..."); }

XString CompletedInText(uint32_t elapsedMs) {
  XString text(L"Completed in ");
  // The long form of no whole second is empty.
  text += elapsedMs < 1000 ? XString(L"less than 1 Second") : FormatTimeSpan(elapsedMs / 1000, true);
  return text;
}

uint32_t FinishNextState(const XString& effectChain, bool secondPass) {
  // The effect chain stays non-empty after finalizing; without secondPass the state would come
  // back as 2 again and never reach 3.
  return !effectChain.IsEmpty() && !secondPass ? 2u : 3u;
}

bool CloseAtOnceWhenFinished(uint32_t skipFinishedMessage, int64_t errorCount) {
  return skipFinishedMessage != 0 || errorCount > 0;
}
