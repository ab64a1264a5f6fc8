#pragma once
// XNetThrottle: the pacing hook of network transfers.
#include <cstdint>

// Declared for completeness; no deliverable creates one.
class XNetThrottle {
 public:
  virtual ~XNetThrottle() = default;
  virtual void Begin() {}
  virtual void End() {}
  // Sleeps the given time unless it is 0; always true.
  virtual bool Pause(uint32_t milliseconds);
};
