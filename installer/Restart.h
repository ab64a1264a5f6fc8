#pragma once
// Restarting Windows at the end of an install or uninstall. The system call
// sits behind one replaceable function, so that no test ever restarts the
// machine it runs on; the countdown's clock can be replaced the same way.
#include <windows.h>
#include <cstdint>

// Restarts Windows unless a silent run was given "--noautoreboot", then
// posts the quit message that ends the modal loop running.
void RestartWindows();

// The function that asks the system to restart; the default enables the
// shutdown privilege and calls InitiateShutdownW.
typedef void (*SystemRestartFn)();
// Replaces it for the whole process (null restores the system's); returns
// the previous one.
SystemRestartFn SetSystemRestartHandler(SystemRestartFn fn);

// The clock of the restart window's countdown (GetTickCount by default).
typedef uint32_t (*TickFn)();
TickFn SetRestartClock(TickFn fn);
uint32_t RestartClockNow();
