#pragma once
// The process-wide lock around every child start that lets the child inherit
// handles. An inheritable handle that exists while another thread runs
// CreateProcess with inheritance on goes to that thread's child as well; a
// pipe whose write end a stranger holds does not break when its own child
// ends. So the lock is held from making a child's inheritable handles until
// they are closed after CreateProcess. It may be taken again by the thread
// that holds it, and may be released on any thread.
void EnterChildStart();
void LeaveChildStart();

// The shared form, for a start that names the handles its child inherits
// (a handle list in its extended start-up information): such a child can
// take nothing from another start, so these starts run side by side and
// only wait for, and hold off, the exclusive form above. The thread that
// holds the exclusive form may take the shared one; a thread that holds the
// shared form must not ask for the exclusive one.
void EnterChildStartShared();
void LeaveChildStartShared();

// Scope form, for code that starts a child with inheritance on without an XPipe.
class ChildStartLock {
 public:
  ChildStartLock() { EnterChildStart(); }
  ~ChildStartLock() { LeaveChildStart(); }
  ChildStartLock(const ChildStartLock&) = delete;
  ChildStartLock& operator=(const ChildStartLock&) = delete;
};

class ChildStartSharedLock {
 public:
  ChildStartSharedLock() { EnterChildStartShared(); }
  ~ChildStartSharedLock() { LeaveChildStartShared(); }
  ChildStartSharedLock(const ChildStartSharedLock&) = delete;
  ChildStartSharedLock& operator=(const ChildStartSharedLock&) = delete;
};
