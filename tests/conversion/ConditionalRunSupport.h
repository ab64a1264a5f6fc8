#pragma once
// A whole run of the encoder "CondEnc" with the real ffmpeg.exe, for the
// tests of the conditional rules in a run, and the write time of a test's
// file set relative to now.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "CodecDiscovery.h"
#include "CodecSettings.h"
#include "ConversionRun.h"
#include "Examine.h"
#include "Registry.h"
#include "SavedDword.h"
#include "TestSupport.h"

namespace condtest {

inline void SetWriteTime(const std::wstring& path, int64_t secondsFromNow) {
  HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t;
  t.LowPart = now.dwLowDateTime;
  t.HighPart = now.dwHighDateTime;
  t.QuadPart += secondsFromNow * 10000000LL;
  FILETIME ft = {t.LowPart, t.HighPart};
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
  CloseHandle(h);
}

// A run of the encoder "CondEnc" (ffmpeg to .mp4) with the test's effect
// chain, ticked on the test thread as the window's timer would.
class ConditionalRun : public ::testing::Test {
 protected:
  trvtest::ScratchDir dir{L"condrun"};
  XString savedRoot;
  HKEY savedHive = nullptr;
  std::wstring suffix;
  trvtest::SavedDword skip{L"WkvSkipedFinish"}, noErrors{L"Wkv-NoDisplayError"};
  XKeyedList<SourceFileRecord> list;

  void SetUp() override {
    savedRoot = GetRegistryRootPath();
    savedHive = GetRegistryDefaultHive();
    SetRegistryRoot(HKEY_CURRENT_USER, trvtest::kProductKey);
    suffix = L"CondEnc-" + std::to_wstring(GetCurrentProcessId());
    SetSettingsKeySuffix(suffix.c_str());
    for (const wchar_t* program : {L"ffmpeg.exe", L"ffprobe.exe"}) {
      const std::wstring from = trvtest::ToolsDir() + program, to = dir / program;
      ASSERT_TRUE(CreateHardLinkW(to.c_str(), from.c_str(), nullptr) ||
                  CopyFileW(from.c_str(), to.c_str(), FALSE));
    }
    CreateDirectoryW((dir / L"encoder").c_str(), nullptr);
    CreateDirectoryW((dir / L"encoder\\CondEnc").c_str(), nullptr);
    trvtest::WriteBytes(dir / L"encoder\\CondEnc\\encoder.txt", "[codec]\r\n.mp4\r\nffmpeg.exe\r\n");
    SetMediaProgramFolder(dir.Path().c_str());
    ASSERT_TRUE(WriteCodecString(L"CondEnc", kCodecEncoderSettings,
                                 L" -cli_cmd=\"-c:v mpeg4 -an\""));
    CreateDirectoryW((dir / L"in").c_str(), nullptr);
  }
  void TearDown() override {
    DeleteKeyTree(HKEY_CURRENT_USER, trvtest::ProductSubkey(L"WkvCodec").c_str(), L"CondEnc");
    SetSettingsKeySuffix(L"");
    SetMediaProgramFolder(nullptr);
    SetRegistryRoot(savedHive, savedRoot.GetText());
  }
  static ConversionRunValues RunValues() {
    ConversionRunValues values;
    values.codecEntry = L"CondEnc";
    return values;
  }
  std::wstring AddClip(const wchar_t* name) {
    const std::wstring path = dir / (std::wstring(L"in\\") + name);
    EXPECT_TRUE(trvtest::MakeClip(path, 1.0, L"-c:v mjpeg"));
    list.AddNew()->path = path.c_str();
    return path;
  }
};

}  // namespace condtest
