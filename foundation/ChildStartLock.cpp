// The process-wide child-start lock, exclusive and shared.
#include "ChildStartLock.h"

#include <windows.h>

namespace {

// A recursive lock that any thread may release: a pipe is normally closed on
// the thread that started its child, but an owner may tear it down elsewhere.
SRWLOCK childStartGuard = SRWLOCK_INIT;
CONDITION_VARIABLE childStartFree = CONDITION_VARIABLE_INIT;
DWORD childStartOwner = 0;
long childStartDepth = 0;
long childStartShared = 0;  // holders of the shared form

}  // namespace

void EnterChildStart() {
  DWORD me = GetCurrentThreadId();
  AcquireSRWLockExclusive(&childStartGuard);
  while (childStartOwner != me && (childStartDepth > 0 || childStartShared > 0))
    SleepConditionVariableSRW(&childStartFree, &childStartGuard, INFINITE, 0);
  childStartOwner = me;
  ++childStartDepth;
  ReleaseSRWLockExclusive(&childStartGuard);
}

void LeaveChildStart() {
  AcquireSRWLockExclusive(&childStartGuard);
  if (childStartDepth > 0 && --childStartDepth == 0) {
    childStartOwner = 0;
    WakeAllConditionVariable(&childStartFree);
  }
  ReleaseSRWLockExclusive(&childStartGuard);
}

void EnterChildStartShared() {
  DWORD me = GetCurrentThreadId();
  AcquireSRWLockExclusive(&childStartGuard);
  while (childStartDepth > 0 && childStartOwner != me)
    SleepConditionVariableSRW(&childStartFree, &childStartGuard, INFINITE, 0);
  ++childStartShared;
  ReleaseSRWLockExclusive(&childStartGuard);
}

void LeaveChildStartShared() {
  AcquireSRWLockExclusive(&childStartGuard);
  if (childStartShared > 0 && --childStartShared == 0) WakeAllConditionVariable(&childStartFree);
  ReleaseSRWLockExclusive(&childStartGuard);
}
