#pragma once
// Small pieces the whole-run tests share: an effect chain written as pairs,
// a conversion run driven tick by tick to its end, and a run whose encoder
// program is missing.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "CodecDiscovery.h"
#include "CodecSettings.h"
#include "ConversionRun.h"
#include "DspEffectChain.h"
#include "Registry.h"
#include "SavedDword.h"
#include "TestSupport.h"
#include "XLists.h"

namespace runtest {

// A chain of effects given as (name, settings) pairs.
inline XString Chain(const std::vector<std::pair<const wchar_t*, const wchar_t*>>& effects) {
  XKeyedStrings list;
  for (const auto& e : effects) list.Add(e.first, e.second);
  return BuildDspEffectChain(list);
}

// Runs to the end of its jobs; false when it did not get there in time or
// the overwrite window cancelled it.
inline bool RunToTheEnd(ConversionRun& run) {
  run.Prepare(4);
  run.StartExamining();
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 180000) {
    const RunTick tick = run.Tick(false);
    if (tick.step == kTickAllJobsEnded) return true;
    if (tick.step == kTickOverwriteCancelled) return false;
    Sleep(20);
  }
  return false;
}

// A run whose encoder program is missing: every job fails at once, and the
// window closes by itself at the end without showing the errors. Its codec
// entry, settings root and profile suffix are the test's own.
class MissingEncoderRun : public ::testing::Test {
 protected:
  MissingEncoderRun(const wchar_t* scratchName, const wchar_t* codec)
      : dir(scratchName), codec_(codec) {}

  trvtest::ScratchDir dir;
  XString savedRoot;
  HKEY savedHive = nullptr;
  std::wstring suffix;
  trvtest::SavedDword skip{L"WkvSkipedFinish"}, x{L"Wkv-X"}, y{L"Wkv-Y"}, noErrors{L"Wkv-NoDisplayError"};
  XKeyedList<SourceFileRecord> list;
  ConversionRunValues values;

  void SetUp() override {
    savedRoot = GetRegistryRootPath();
    savedHive = GetRegistryDefaultHive();
    SetRegistryRoot(HKEY_CURRENT_USER, trvtest::kProductKey);
    suffix = codec_ + L"-" + std::to_wstring(GetCurrentProcessId());
    SetSettingsKeySuffix(suffix.c_str());
    RegWriteDword(1, L"WkvSkipedFinish", HKEY_CURRENT_USER, trvtest::kProductKey);
    RegWriteDword(1, L"Wkv-NoDisplayError", HKEY_CURRENT_USER, trvtest::kProductKey);
    SetMediaProgramFolder(dir.Path().c_str());
    CreateDirectoryW((dir / L"encoder").c_str(), nullptr);
    CreateDirectoryW((dir / (L"encoder\\" + codec_)).c_str(), nullptr);
    trvtest::WriteBytes(dir / (L"encoder\\" + codec_ + L"\\encoder.txt"),
                        "[codec]\r\n.mp4\r\nffmpeg.exe\r\n");
    ASSERT_TRUE(WriteCodecString(codec_.c_str(), kCodecEncoderSettings, L" -cli_cmd=\"-an\""));
    values.codecEntry = codec_.c_str();
  }
  void TearDown() override {
    DeleteKeyTree(HKEY_CURRENT_USER, trvtest::ProductSubkey(L"WkvCodec").c_str(), codec_.c_str());
    SetSettingsKeySuffix(L"");
    SetMediaProgramFolder(nullptr);
    SetRegistryRoot(savedHive, savedRoot.GetText());
  }
  // Sources that are not media, 1000 bytes each.
  void AddSources(int count) {
    for (int i = 0; i < count; ++i) {
      std::wstring path = dir / (L"source " + std::to_wstring(i) + L".avi");
      ASSERT_TRUE(trvtest::WriteBytes(path, std::string(1000, 'v')));
      list.AddNew()->path = path.c_str();
    }
  }

 private:
  std::wstring codec_;
};

}  // namespace runtest
