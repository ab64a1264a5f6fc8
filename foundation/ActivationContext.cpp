/*
 * Builds an activation context from a module's manifest resource and switches it on for the length
 * of a scope. The context's owner must outlive the scopes that use its handle.
 */
#include "ActivationContext.h"

XActivationContext::~XActivationContext() {
  if (context_) ReleaseActCtx(context_);
}

bool XActivationContext::CreateFromModule(HMODULE module, int resourceId) {
  if (context_) ReleaseActCtx(context_);
  context_ = nullptr;
  if (!module || !FindResourceW(module, MAKEINTRESOURCEW(resourceId), RT_MANIFEST)) return false;
  wchar_t path[MAX_PATH * 4] = {};
  const DWORD n = GetModuleFileNameW(module, path, MAX_PATH * 4);
  // A result equal to the buffer size means the path was cut off.
  if (n == 0 || n >= MAX_PATH * 4) return false;
  ACTCTXW request = {};
  request.cbSize = sizeof request;
  request.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.hModule = module;
  request.lpSource = path;
  request.lpResourceName = MAKEINTRESOURCEW(resourceId);
  HANDLE made = CreateActCtxW(&request);
  // Failure comes back as INVALID_HANDLE_VALUE, not null; it is never stored, so null remains the
  // one mark of an empty owner.
  if (made == INVALID_HANDLE_VALUE) return false;
  context_ = made;
  return true;
}

HANDLE XActivationContext::Get() const { return context_; }

XActivationScope::XActivationScope(HANDLE context) {
  if (context) active_ = ActivateActCtx(context, &cookie_) != FALSE;
}

XActivationScope::~XActivationScope() {
  if (active_) DeactivateActCtx(0, cookie_);
}
