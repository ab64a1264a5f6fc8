#pragma once
// Every message box of the installer goes through one function, so that a
// run never waits on a box nobody answers: tests put in their own answerer.
#include <windows.h>

// Shows the text with the run's caption (the installer state's caption) and
// returns the button pressed.
int InstallerMessage(HWND owner, const wchar_t* text, UINT style);
// The same with a caption of its own.
int InstallerMessageCaptioned(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style);

// The function behind InstallerMessage; the default is MessageBoxW.
typedef int (*InstallerMessageFn)(HWND owner, const wchar_t* text, const wchar_t* caption,
                                  UINT style);
// Replaces it for the whole process (null restores MessageBoxW); returns the
// previous one. XFile's Retry/Cancel boxes are sent here too.
InstallerMessageFn SetInstallerMessageHandler(InstallerMessageFn fn);
