#include "ModuleActivation.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

// Resource number a library carries its manifest under.
constexpr int kLibraryManifestId = 2;

struct ModuleContext {
  ModuleContext() {
    context.CreateFromModule(reinterpret_cast<HMODULE>(&__ImageBase), kLibraryManifestId);
  }
  XActivationContext context;
};

}  // namespace

HANDLE ModuleManifestContext() {
  // Made once however many threads ask first; released at unload.
  static ModuleContext made;
  return made.context.Get();
}

ModuleActivation::ModuleActivation() : scope_(ModuleManifestContext()) {}
