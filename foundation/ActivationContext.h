#pragma once
// Activation contexts: a manifest made active for the calling thread, so that
// what the thread creates meanwhile (windows of common controls above all)
// binds to the libraries that manifest names rather than to the process's.
#include <windows.h>

// XActivationContext: the one owner of a context made from a module's
// manifest resource; released when the owner goes.
class XActivationContext {
 public:
  XActivationContext() = default;
  ~XActivationContext();
  XActivationContext(const XActivationContext&) = delete;
  XActivationContext& operator=(const XActivationContext&) = delete;

  // Makes the context from the module's RT_MANIFEST resource of that number.
  // False, and nothing held, when the module has no such resource or the
  // system refuses the manifest.
  bool CreateFromModule(HMODULE module, int resourceId);
  HANDLE Get() const;  // null while nothing is held

 private:
  HANDLE context_ = nullptr;
};

// XActivationScope: the context is active on this thread from construction to
// destruction. Scopes end in the reverse order they began, as the system
// requires; a null context makes a scope that does nothing.
class XActivationScope {
 public:
  explicit XActivationScope(HANDLE context);
  ~XActivationScope();
  XActivationScope(const XActivationScope&) = delete;
  XActivationScope& operator=(const XActivationScope&) = delete;

 private:
  ULONG_PTR cookie_ = 0;
  bool active_ = false;
};
