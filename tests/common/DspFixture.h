#pragma once
// Where the built test effect plug-in is (fixtures/dsp_fixture.cpp): away from
// the test binaries' folder, so that the loader only finds it where a test
// lays out copies, under the names the test needs.
#include <string>

#include "TestSupport.h"

namespace trvtest {

// The effect with every export, and the one without DSP_AfterConversion.
constexpr const wchar_t* kDspFixture = L"dsp_fixture.dll";
constexpr const wchar_t* kDspFixtureNoAfter = L"dsp_fixture_noafter.dll";

inline std::wstring DspFixturesDir() { return BinDir() + L"dsp_fixtures\\"; }
inline std::wstring DspFixturePath(const wchar_t* file = kDspFixture) {
  return DspFixturesDir() + file;
}

}  // namespace trvtest
