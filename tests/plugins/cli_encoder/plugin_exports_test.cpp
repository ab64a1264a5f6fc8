// The plug-in as a host binds it: its four exports, the description it reads
// from the folder named like the library, and which page that gives.
#include <gtest/gtest.h>

#include "DialogThread.h"
#include "PluginHost.h"

using namespace hosttest;

namespace {

// Exercises the plug-in library through its entry points, against an encoder folder that each test
// builds from a description text. The folder object comes first, because the hosted encoder is
// bound to the library and description in it. A page is then shown with a settings text, and its
// state is read back as text: Peek leaves the page open, Take closes it.
const char* const kOneCheckBox[] = {"[checkbox]", "0", "0", "1", "Fast", " -a", " -b"};

// Shown with an empty settings text, this page gives the command " -a" and the selection "1".
std::string OneCheckBoxDescription() {
  return Description(std::vector<std::string>(std::begin(kOneCheckBox), std::end(kOneCheckBox)));
}

// The generic page's text for an empty settings text.
const wchar_t kGenericDefault[] = L" -cli_cmd=\"[infile] [outfile]\"";

}  // namespace

TEST(PluginExports, OrdinalsAndNamesAreTheSameFunctions) {
  EncoderFolder folder(L"Plain", OneCheckBoxDescription());
  HMODULE module = LoadLibraryW(folder.DllPath().c_str());
  ASSERT_NE(module, nullptr);
  const char* names[] = {"ENC_Create", "ENC_Destroy", "ENC_RemoveConfigBit", "ENC_ShowConfigBit"};
  for (int ordinal = 1; ordinal <= 4; ++ordinal) {
    // Ordinals count from 1 and the array from 0, so ordinal 1 is paired with ENC_Create.
    FARPROC byName = GetProcAddress(module, names[ordinal - 1]);
    // Without this check, two failed lookups would both be null and compare as equal.
    EXPECT_NE(byName, nullptr) << names[ordinal - 1];
    EXPECT_EQ(byName, GetProcAddress(module, MAKEINTRESOURCEA(ordinal))) << ordinal;
  }
  FreeLibrary(module);
}

TEST(PluginExports, NullInstanceIsHarmless) {
  EncoderFolder folder(L"Plain", OneCheckBoxDescription());
  HostedEncoder enc(folder);
  ASSERT_TRUE(enc.loaded);
  EXPECT_EQ(enc.binding.ENC_ShowConfigBit(nullptr, enc.host.hwnd, 0, 0, L""), nullptr);
  // The second argument is either the peek marker or the host window, so both forms are tried.
  EXPECT_EQ(enc.binding.ENC_RemoveConfigBit(nullptr, ENC_PEEK_SETTINGS), nullptr);
  EXPECT_EQ(enc.binding.ENC_RemoveConfigBit(nullptr, enc.host.hwnd), nullptr);
  EXPECT_EQ(enc.binding.ENC_Destroy(nullptr), 1);
}

// The header matches in either letter case, but a trailing blank or a byte-order mark before it
// leads to the generic page. At least one line must follow the first three: ending after
// "ffmpeg.exe\r\n" gives the generic page, while one more "\r\n" gives a description page with an
// empty selection.
TEST(PluginExports, TheHeaderLineDecidesWhichPageShows) {
  struct Case {
    const char* name;
    std::string description;
    std::wstring text;  // peeked from the page shown with an empty text
  } cases[] = {
      {"description page", OneCheckBoxDescription(), L" -cli_cmd=\" -a\" -selection=\"1\""},
      {"header in capitals", "[CODEC]\r\n.mp4\r\nffmpeg.exe\r\n[clistring]\r\n -x\r\n",
       L" -cli_cmd=\" -x\" -selection=\"\""},
      {"one empty form line", "[codec]\r\n.mp4\r\nffmpeg.exe\r\n\r\n", L" -selection=\"\""},
      {"last line without end", "[codec]\n.mp4\nffmpeg.exe\n[clistring]\n -y", L" -cli_cmd=\" -y\" -selection=\"\""},
      {"header with a trailing blank", "[codec] \r\n.mp4\r\nffmpeg.exe\r\n[clistring]\r\n -x\r\n", kGenericDefault},
      {"byte-order mark", "\xEF\xBB\xBF[codec]\r\n.mp4\r\nffmpeg.exe\r\n[clistring]\r\n -x\r\n", kGenericDefault},
      {"header and two lines only", "[codec]\r\n.mp4\r\nffmpeg.exe\r\n", kGenericDefault},
      {"no header", ".mp4\r\n", kGenericDefault},
  };
  for (const Case& c : cases) {
    EncoderFolder folder(L"Enc", c.description);
    HostedEncoder enc(folder);
    ASSERT_TRUE(enc.loaded) << c.name;
    ASSERT_NE(enc.Show(L""), nullptr) << c.name;
    EXPECT_EQ(enc.Peek(), c.text) << c.name;
  }
}

TEST(PluginExports, PeekKeepsThePageAndTakingClosesIt) {
  EncoderFolder folder(L"Plain", OneCheckBoxDescription());
  HostedEncoder enc(folder);
  HWND page = enc.Show(L" -selection=\"1\"");
  ASSERT_TRUE(IsWindow(page));
  EXPECT_EQ(GetParent(page), enc.host.hwnd);
  const std::wstring first = enc.Peek();
  // This second peek goes straight to the export; equal text shows that the first one changed
  // nothing.
  const wchar_t* buffer = enc.binding.ENC_RemoveConfigBit(enc.binding.instance, ENC_PEEK_SETTINGS);
  EXPECT_EQ(first, buffer);
  EXPECT_TRUE(IsWindow(page));
  EXPECT_EQ(enc.Take(), L" -cli_cmd=\" -a\" -selection=\"1\"");
  EXPECT_FALSE(IsWindow(page));
}

TEST(PluginExports, ShowingAgainLeavesOnePage) {
  EncoderFolder folder(L"Plain", OneCheckBoxDescription());
  HostedEncoder enc(folder);
  HWND first = enc.Show(L"");
  HWND second = enc.Show(L"", 30, 40);
  EXPECT_FALSE(IsWindow(first));
  ASSERT_TRUE(IsWindow(second));
  int pages = 0;
  for (HWND c = GetWindow(enc.host.hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++pages;
  EXPECT_EQ(pages, 1);
  RECT r;
  GetWindowRect(second, &r);
  // GetWindowRect answers in screen coordinates, while the position given to Show is relative to
  // the host's client area.
  POINT p = {r.left, r.top};
  ScreenToClient(enc.host.hwnd, &p);
  EXPECT_EQ(p.x, 30);
  EXPECT_EQ(p.y, 40);
}

// A missing description asks Retry or Cancel; after Cancel the instance has
// no form lines and shows the generic page.
TEST(PluginExports, MissingDescriptionAsksThenFallsBackToTheGenericPage) {
  EncoderFolder folder(L"Plain", OneCheckBoxDescription());
  DeleteFileW(folder.Folder(L"encoder.txt").c_str());
  std::wstring text;
  {
    // The message box holds up the thread that opens it, so the encoder runs on its own thread
    // while this one answers the box. The text is captured by reference and read only after
    // Finish.
    trvtest::DialogThread thread([&] {
      HostedEncoder enc(folder);
      if (enc.Show(L"")) text = enc.Peek();
    });
    HWND box = thread.WaitForDialog();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(WindowText(box), L"File Read Error");
    PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(thread.Finish(30000));
  }
  EXPECT_EQ(text, kGenericDefault);
}
