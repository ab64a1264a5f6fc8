#pragma once
// The manifest of a library that shows windows (resource 2) is not applied by
// the system: inside a host without common controls 6, the library's windows
// would get the host's old controls. The framework makes the linking module's
// own manifest active wherever it creates windows or handles their messages,
// which is what an isolation-aware library does. A program carries its
// manifest as resource 1, which the system applies itself, so for a program
// all of this does nothing.
#include <windows.h>

#include "ActivationContext.h"

// The linking module's library manifest as a context, made on first use and
// kept until the module unloads; null for a module without one.
HANDLE ModuleManifestContext();

// That context, active on this thread while the object lives.
class ModuleActivation {
 public:
  ModuleActivation();
  ModuleActivation(const ModuleActivation&) = delete;
  ModuleActivation& operator=(const ModuleActivation&) = delete;

 private:
  XActivationScope scope_;
};
