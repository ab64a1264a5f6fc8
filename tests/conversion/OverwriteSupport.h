#pragma once
// What the tests of the overwrite check share: a scratch folder, the files in
// it that exist already and the jobs of one run writing into it.
#include <gtest/gtest.h>

#include <windows.h>

#include <initializer_list>
#include <string>

#include "JobBuilder.h"
#include "TestSupport.h"

namespace overwritetest {

inline void Touch(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  WriteFile(h, "x", 1, &n, nullptr);
  CloseHandle(h);
}

inline RunJob* AddJob(RunJobList& jobs, const std::wstring& destination, uint32_t skip = 0) {
  RunJob* job = jobs.AddNew();
  job->destination = destination.c_str();
  job->encoderName = L"TestEncoder";
  job->outputExtension = L".mp4";
  job->skip = skip;
  return job;
}

// A scratch folder, the files in it that exist already and the jobs of one
// run writing into it; names are relative to the folder.
class RunSetup {
 public:
  trvtest::ScratchDir dir{L"ow"};
  RunJobList jobs;

  void Existing(std::initializer_list<const wchar_t*> names) {
    for (const wchar_t* name : names) Touch(dir / name);
  }
  void Jobs(std::initializer_list<const wchar_t*> names) {
    for (const wchar_t* name : names) AddJob(jobs, dir / name);
  }
  std::wstring Dest(int k) const { return jobs.GetAt(k)->destination.GetText(); }
};

}  // namespace overwritetest
