// No test of this binary ever restarts the machine: the system's restart is
// replaced before any test runs, and the tests count the requests instead.
#include <atomic>

#include "InstallerWindowDriver.h"
#include "Restart.h"

namespace {

std::atomic<int> gRequests{0};

void CountRequest() { ++gRequests; }

struct Guard {
  Guard() { SetSystemRestartHandler(CountRequest); }
} gGuard;

}  // namespace

int trvinst::RestartRequests() { return gRequests; }
