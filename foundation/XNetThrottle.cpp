// The pacing hook's default pause.
#include "XNetThrottle.h"

#include <windows.h>

bool XNetThrottle::Pause(uint32_t milliseconds) {
  if (milliseconds) Sleep(milliseconds);
  return true;
}
