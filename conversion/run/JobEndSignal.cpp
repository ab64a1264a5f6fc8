// The end of a slot's job, told to whoever shows the run.
#include "JobEndSignal.h"

void JobEndSignal::SetHandler(Handler handler, void* context) {
  XMutexLock lock(lock_);
  handler_ = handler;
  context_ = context;
}

void JobEndSignal::Raise() {
  // One call until the tick has looked: the tick sees every end raised
  // before it rearmed.
  if (raised_.exchange(true)) return;
  XMutexLock lock(lock_);
  if (handler_) handler_(context_);
}

WorkerEndNotice JobEndSignal::Notice() {
  WorkerEndNotice notice;
  notice.call = &JobEndSignal::RaiseFromWorker;
  notice.context = this;
  return notice;
}

void JobEndSignal::RaiseFromWorker(void* signal) { static_cast<JobEndSignal*>(signal)->Raise(); }
