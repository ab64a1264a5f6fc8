// A second copy of the main program, as far as its command line goes: it
// processes its own command line and tells the test what came of it.
// Exit code 0: the files were handed to a running copy; 1: it would run on
// its own. With TRV_HANDOVER_REPORT set it also writes a UTF-16LE report
// there: the line "handed" or "full", then the path of every record.
#include <windows.h>

#include <string>

#include "CommandLine.h"
#include "TestSupport.h"

int main() {
  SourceFileList list;
  CommandLineResult result;
  const bool goOn = ProcessCommandLine(list, result);

  wchar_t report[32768];
  DWORD n = GetEnvironmentVariableW(L"TRV_HANDOVER_REPORT", report, 32768);
  if (n > 0 && n < 32768) {
    std::wstring text = goOn ? L"full\r\n" : L"handed\r\n";
    for (int64_t i = 0; i < list.GetCount(); ++i) {
      text += list.GetAt(i)->path.GetText();
      text += L"\r\n";
    }
    trvtest::WriteBytes(report, std::string((const char*)text.data(), text.size() * sizeof(wchar_t)));
  }
  return goOn ? 1 : 0;
}
