#pragma once
// The small rules of the installer's windows and of container installs,
// kept apart from the windows so that each can be checked on its own.
#include <cstdint>

#include "XLists.h"
#include "XString.h"

// ---- Install window ----
// The install folder after the user chose a folder: the chosen folder with a
// backslash, followed by the last part of the shown folder (without trailing
// backslashes) and a backslash when that part does not begin with "<" and
// the shown folder has a backslash at all.
XString ComposeChosenFolder(const wchar_t* chosen, const XString& shownFolder);
// "%d MB Required, %d %s Free": the required MB are totalSizeKiB / 1024 (at
// least 1); the free space goes in GB when above 4000 MB and its GB are above
// the required MB.
XString SizeRequirementText(uint64_t totalSizeKiB, uint64_t freeMB);
// A finish option's label: a label ending with "!" loses it and its row
// starts unchecked; returns whether the row starts checked.
bool ApplyBangRule(XString& label);

// ---- Restart window ----
// "Automatic reboot in %d second%s", or "Rebooting now..." for 0.
XString CountdownText(int seconds);
// Seconds left of the 40 s countdown at that elapsed time; negative past it.
int CountdownLeft(uint32_t startTick, uint32_t now);

// ---- Container installs ----
// "{force32bitinstallif}"
extern const wchar_t kForceMarker[];
// Which variants a container runs and whether it passes " --force32bit" on.
struct VariantChoice {
  bool use32 = true;
  bool use64 = true;
  bool passForce = false;
};
// has64: some entry is a 64-bit variant; forceAsked: "--force32bit" on the
// command line or the right Shift key held; messageForce: the force test of
// a "[Message]" (asked only with has64).
VariantChoice ChooseVariant(bool has64, bool forceAsked, bool isWow64, bool messageForce);
// Whether an entry runs under the choice (entries named "setup.*" never do).
bool EntryRuns(const XString& entryName, bool has64, const VariantChoice& choice);
// True for an entry whose name without its extension is "setup".
bool IsSetupEntry(const XString& entryName);
// True for a 64-bit variant ("__BNW_WIN64" in the name).
bool Is64BitEntry(const XString& entryName);
// The pieces between occurrences of the marker, in order; empty pieces stay.
XStringList SplitAtForceMarker(const XString& text);

// ---- Scale steps of pictures ----
// 0..4 for scale (100 x dpi / 96) below 125, 150, 200, 300 and the rest.
int ScaleStep(int dpi);
int ResultIconSize(int dpi);   // 75, 94, 112, 150, 256
int RowIconSize(int dpi);      // 16, 20, 24, 32, 48
