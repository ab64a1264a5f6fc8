#pragma once
// The elevated process's private folder. It is made and opened in one step,
// so the folder the process works in is always the one it made; while held
// open it can be neither renamed nor removed, and its security descriptor
// lets only the Administrators group and SYSTEM in: no program of the user
// can swap what gets unpacked, read or loaded from it.
#include <windows.h>

#include "Handle.h"
#include "XString.h"

// The security descriptor of an administrators-only folder: a protected
// list that grants full access to the Administrators group and SYSTEM, and
// passes that on to everything made inside.
class AdminOnlySecurity {
 public:
  AdminOnlySecurity();
  ~AdminOnlySecurity();
  AdminOnlySecurity(const AdminOnlySecurity&) = delete;
  AdminOnlySecurity& operator=(const AdminOnlySecurity&) = delete;

  // Null when it could not be built.
  PSECURITY_DESCRIPTOR Descriptor() const { return descriptor_; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

// Makes a new folder of a unique name with the prefix in the base folder
// and holds it open without delete sharing; with adminOnly it gets the
// AdminOnlySecurity descriptor. A name that exists already is never used.
// The path ends with a backslash; empty when no folder could be made.
XString CreateHeldFolder(const XString& base, const wchar_t* prefix, bool adminOnly,
                         HandleHolder& held);
