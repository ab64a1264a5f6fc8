// Container installs.
#include "ContainerInstall.h"

#include "InstallerIds.h"
#include "InstallerMessages.h"
#include "InstallerState.h"
#include "InstallerTables.h"
#include "Paths.h"
#include "PayloadArchive.h"
#include "RegistryRead.h"
#include "RunPrograms.h"
#include "SetupPackage.h"
#include "SetupScript.h"
#include "Text.h"
#include "WorkerThread.h"
#include "XFile.h"

namespace {

// Runs the installers held in the payload archive one after another on a worker thread, while the
// calling thread pumps its messages and waits. The setup script drives the run: one line turns
// container mode on, and its message lines hold either texts for the user or force tests that bear
// on the 32-bit or 64-bit choice. That choice is made once, before counting, and the counting and
// the running then filter entries by the same test. Progress passes through the counters in the
// installer state, which the progress window polls by timer, and the first failing exit code goes
// back through a record on the caller's stack.
XString ScriptPath() { return Installer().setup ? Installer().setup->ScriptPath() : XString(); }

bool HasContainerLine() {
  ScriptReader script(ScriptPath().GetText());
  XString line;
  while (script.Next(line))
    if (line == L"[InstallContainer]") return true;
  return false;
}

// The text must split into exactly two pieces: a name looked up under Software\Brenlow and a path
// below the folder found there. With a stored C:\App and the second piece bin\x.exe, the test asks
// whether C:\App\bin\x.exe exists. An empty registry result means the test fails.
bool ForceTestHolds(const XString& text) {
  XStringList pieces = SplitAtForceMarker(text);
  if (pieces.GetCount() != 2) return false;
  XString base = ReadExistingString(HKEY_LOCAL_MACHINE, L"Software\\Brenlow", pieces[0]->GetText());
  if (base.IsEmpty()) return false;
  if (base.GetAt(XSTR_LAST) != L'\\') base += L"\\";
  base += *pieces[1];
  return GetFileAttributesW(base.GetText()) != INVALID_FILE_ATTRIBUTES;
}

// A kind that matches none of the names gets a plain OK box. QuestionYesNo is the one kind that
// offers a No button, which ShowContainerMessages relies on.
UINT MessageStyle(const XString& kind) {
  if (kind == L"QuestionYesNo") return MB_YESNO | MB_ICONQUESTION;
  if (kind == L"Warning") return MB_ICONWARNING;
  if (kind == L"Information") return MB_ICONINFORMATION;
  if (kind == L"Question") return MB_ICONQUESTION;
  if (kind == L"Error") return MB_ICONERROR;
  return MB_OK;
}

// The script's messages; false when a Yes/No question was answered No.
bool ShowContainerMessages(XEvent* stop) {
  ScriptReader script(ScriptPath().GetText());
  XString line;
  while (!(stop && IsSignalled(stop)) && script.Next(line)) {
    if (line != L"[Message]") continue;
    XString text = script.Arg(), kind = script.Arg();
    // A text with the marker is a test for Force32BitRequested, not something to show.
    if (text.Find(kForceMarker)) continue;
    // The script holds a line break as the two characters backslash and n, since one message has
    // to fit on one script line.
    text.Replace(L"\\n", L"\r\n");
    if (InstallerMessage(nullptr, text.GetText(), MessageStyle(kind)) == IDNO &&
        kind == L"QuestionYesNo")
      return false;
  }
  return true;
}

// Lives in RunContainerInstall's stack frame, so that function must not return before the worker
// has ended.
struct ContainerRun {
  int exitCode = 0;
};

uint32_t ContainerWorker(XEvent* stop, void* argument) {
  ContainerRun* run = static_cast<ContainerRun*>(argument);
  PayloadArchive* archive = Installer().setup ? Installer().setup->archive : nullptr;
  if (!archive) return 0;
  // Whether the archive has a 64-bit entry must be known before the choice, because it shapes both
  // the choice and the test of every single entry.
  bool has64 = false;
  for (int64_t i = 0; i < archive->GetCount(); ++i)
    if (Is64BitEntry(archive->EntryName(i))) has64 = true;
  XString args = Installer().arguments;
  bool forceAsked = args.Find(L"--force32bit") || (GetAsyncKeyState(VK_RSHIFT) & 0x8000);
  // The script's force tests are read only when there is a 64-bit entry to decide against.
  VariantChoice choice =
      ChooseVariant(has64, forceAsked, Installer().isWow64 != 0, has64 && Force32BitRequested());
  // Uses the same test as the run loop below, so "2 of 3" counts the entries that fit and not the
  // whole archive.
  int32_t total = 0;
  for (int64_t i = 0; i < archive->GetCount(); ++i)
    if (EntryRuns(archive->EntryName(i), has64, choice)) ++total;
  StartContainerCount(total);
  ContainerWindow* window = nullptr;
  if (total > 1) {
    window = new ContainerWindow;
    if (!window->CreateModeless(IDD_CONTAINER, nullptr)) {
      delete window;
      window = nullptr;
    }
  }
  // A silent run skips the questions. A No leaves go false, so no entry starts and the exit code
  // stays 0.
  bool go = Installer().silent || ShowContainerMessages(stop);
  for (int64_t i = 0; go && i < archive->GetCount() && !IsSignalled(stop); ++i) {
    XString entry = archive->EntryName(i);
    if (!EntryRuns(entry, has64, choice)) continue;
    int32_t current = CountContainerStart();
    XString parameters;
    // Each option brings its own leading blank, and TrimLeft drops the first one: " --silent
    // --selfrun" becomes "--silent --selfrun".
    if (choice.passForce) parameters += L" --force32bit";
    if (args.Find(L"--silent")) parameters += L" --silent";
    parameters += L" --selfrun";
    parameters.TrimLeft();
    DWORD code = 0;
    HWND owner = window ? window->hwnd : nullptr;
    RunSetupFile(Cat(L"<TempInstall>\\", entry.GetText()).GetText(), parameters.GetText(), true,
                 false, owner, &code);
    // A failed sub-install is told and reaches the container's exit code;
    // the next one still runs.
    if (code != 0) {
      // Keeps the first failure: codes 0, 5, 3 give 5.
      if (!run->exitCode) run->exitCode = int(code);
      if (!Installer().silent) {
        XString text;
        text.Format(L"Install %d of %d ('%s') failed with exit code %d.",
                    int(current), int(total), entry.GetText(), int(code));
        InstallerMessage(owner, text.GetText(), MB_ICONERROR);
      }
    }
  }
  delete window;
  return 0;
}

}  // namespace

// PM_REMOVE takes WM_QUIT out of the queue, so the flag is its only trace. It is set here but
// never cleared, which lets a caller carry it through repeated calls.
bool PumpMessages(bool& quitSeen) {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) quitSeen = true;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return !quitSeen;
}

bool Force32BitRequested() {
  ScriptReader script(ScriptPath().GetText());
  XString line;
  while (script.Next(line)) {
    if (line != L"[Message]") continue;
    XString text = script.Arg();
    // Takes the kind field and drops it, matching the text-then-kind order that
    // ShowContainerMessages reads.
    script.Arg();
    if (text.Find(kForceMarker) && ForceTestHolds(text)) return true;
  }
  return false;
}

bool RunContainerInstall(int* exitCode) {
  if (!Installer().setup || !HasContainerLine()) return false;
  ContainerRun run;
  WorkerThread worker;
  worker.Start(ContainerWorker, &run, 60000);
  bool quit = false;
  // Pumping keeps this thread's windows alive during the wait. The exit code is read after the
  // loop, when the worker no longer writes it.
  while (worker.thread && !worker.HasEnded()) {
    PumpMessages(quit);
    Sleep(50);
  }
  if (exitCode) *exitCode = run.exitCode;
  return true;
}

void ContainerWindow::OnInit() {
  ApplyLook(L"Processing Installers");
  Draw();
  SetTimer(250, 1);
}

void ContainerWindow::Draw() {
  // Without a total there is nothing to show yet. A current of 0 is shown as 1, so the window can
  // open with "Running Install 1 of 3" before the first start is counted.
  if (!Installer().containerTotal) return;
  shownCurrent_ = Installer().containerCurrent;
  shownTotal_ = Installer().containerTotal;
  SetText(IDC_LINE1,
          XString::FromFormat(L"Running Install %d of %d", shownCurrent_ ? shownCurrent_ : 1, shownTotal_)
              .GetText(),
          20);
}

void ContainerWindow::OnTimer(UINT_PTR) {
  const InstallerState& state = Installer();
  // Redraws only when a counter differs from what is on display, so an unchanged line is not set
  // again on each tick.
  if (shownCurrent_ != state.containerCurrent || shownTotal_ != state.containerTotal) Draw();
}
