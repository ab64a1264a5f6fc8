// Whole runs of conditional rules under Wine with the real ffmpeg.exe in
// which sources are copied byte for byte, converted or left out, and what
// the errors window's tree shows of them at the run's end.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "ConditionalEncoding.h"
#include "ConditionalRunSupport.h"
#include "ConversionRun.h"
#include "ErrorsInfoWindow.h"
#include "MessagePump.h"
#include "RunSupport.h"
#include "TestSupport.h"
#include "errors_info_res.h"

using condtest::ConditionalRun;
using condtest::SetWriteTime;
using runtest::Chain;
using runtest::RunToTheEnd;
using trvtest::FileExists;
using trvtest::ReadBytes;
using trvtest::WriteBytes;

namespace {

// The root texts of the errors window's tree shown over the two lists, as
// the run's end shows them.
std::vector<std::wstring> ErrorsWindowRoots(ConversionResultList& errors,
                                            ConversionResultList& information) {
  std::vector<std::wstring> roots;
  frmErrorsInfo window;
  if (window.Show(&errors, &information, false, nullptr, false) != 1) return roots;
  trvtest::PumpRounds(20);
  HWND tree = window.GetDlgItem(IDC_EI_TREE);
  for (HTREEITEM item = TreeView_GetRoot(tree); item; item = TreeView_GetNextSibling(tree, item)) {
    wchar_t text[2048] = {};
    TVITEMW tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = 2048;
    SendMessageW(tree, TVM_GETITEMW, 0, (LPARAM)&tv);
    roots.push_back(text);
  }
  window.Destroy();
  return roots;
}

TEST_F(ConditionalRun, CopiesConvertsAndLeavesOutAsTheRulesSay) {
  const std::wstring out = dir / L"out\\";
  ASSERT_TRUE(WriteOutputSettings(
      L"CondEnc", XString((out + L"{_._}[origfilename]").c_str()),
      Chain({{L"Conditional Encoding", L" -action=0 -cond=0 -ext=\".mkv; .webm\""},
             {L"Conditional Encoding", L" -action=1 -cond=1 -gen=6"}})));
  const std::wstring copied = AddClip(L"copied.mkv");
  const std::wstring converted = AddClip(L"converted.avi");
  const std::wstring upToDate = AddClip(L"uptodate.avi");
  const std::wstring broken = dir / L"in\\broken.avi";
  ASSERT_TRUE(WriteBytes(broken, std::string(5000, 'b')));
  list.AddNew()->path = broken.c_str();
  // uptodate.mp4 was written after its source: the second rule leaves it out.
  CreateDirectoryW(out.c_str(), nullptr);
  ASSERT_TRUE(WriteBytes(out + L"uptodate.mp4", "converted before"));
  SetWriteTime(upToDate, -7200);
  SetWriteTime(out + L"uptodate.mp4", -600);
  // An older output does not stop converted.avi.
  ASSERT_TRUE(WriteBytes(out + L"converted.mp4", "stale"));
  SetWriteTime(out + L"converted.mp4", -9000);

  class Overwrite : public OverwriteAsker {
   public:
    int asked = 0;
    INT_PTR Ask(OverwriteItemList& items) override {
      ++asked;
      names.clear();
      for (int64_t i = 0; i < items.GetCount(); ++i) names.push_back(items.GetAt(i)->existing.GetText());
      return 1;
    }
    std::vector<std::wstring> names;
  } asker;
  ConversionRun run(list, RunValues());
  run.SetOverwriteAsker(&asker);
  ASSERT_TRUE(RunToTheEnd(run));

  // The left-out job is neither converted nor listed as existing.
  EXPECT_EQ(asker.asked, 1);
  EXPECT_EQ(asker.names, (std::vector<std::wstring>{out + L"converted.mp4"}));
  ASSERT_EQ(run.JobCount(), 3);
  EXPECT_STREQ(run.Jobs().GetAt(0)->destination.GetText(), (out + L"copied.mkv").c_str());
  EXPECT_EQ(run.Jobs().GetAt(0)->copyOnly, 1u);
  EXPECT_STREQ(run.Jobs().GetAt(1)->destination.GetText(), (out + L"converted.mp4").c_str());
  EXPECT_EQ(run.Jobs().GetAt(1)->copyOnly, 0u);
  EXPECT_STREQ(run.Jobs().GetAt(2)->destination.GetText(), (out + L"broken.mp4").c_str());
  EXPECT_EQ(run.CurrentFileNumber(), 4);

  EXPECT_TRUE(ReadBytes(out + L"copied.mkv") == ReadBytes(copied)) << "the copy is not byte for byte";
  const std::string made = ReadBytes(out + L"converted.mp4");
  EXPECT_GT(made.size(), 1000u);
  EXPECT_NE(made.find("ftyp"), std::string::npos) << "not converted to .mp4";
  EXPECT_EQ(ReadBytes(out + L"uptodate.mp4"), "converted before");
  EXPECT_FALSE(FileExists(out + L"broken.mp4"));
  // Only the broken source failed, and the errors list says so.
  ASSERT_EQ(run.ErrorResults().GetCount(), 1);
  EXPECT_STREQ(run.ErrorResults().GetAt(0)->sourcePath.GetText(), broken.c_str());
  EXPECT_EQ(run.InfoResults().GetCount(), 0);
  const std::vector<std::wstring> roots = ErrorsWindowRoots(run.ErrorResults(), run.InfoResults());
  ASSERT_EQ(roots.size(), 1u);
  EXPECT_EQ(roots[0], L"Error converting to CondEnc, '" + broken + L"' to '" + out + L"broken.mp4'");
  EXPECT_TRUE(FileExists(copied) && FileExists(converted) && FileExists(upToDate));
}

// With the outputs beside their sources a copy rule would copy a source onto
// itself: that job is left out with a note, and the source stays whole.

TEST_F(ConditionalRun, ACopyOntoItsOwnSourceIsLeftOutWithANote) {
  ASSERT_TRUE(WriteCodecString(
      L"CondEnc", kCodecEffectChain,
      Chain({{L"Conditional Encoding", L" -action=0 -ext=\".mkv\""}}).GetText()));
  const std::wstring itself = AddClip(L"itself.mkv");
  const std::string before = ReadBytes(itself);
  const std::wstring other = AddClip(L"other.avi");
  ConversionRun run(list, RunValues());
  ASSERT_TRUE(RunToTheEnd(run));
  ASSERT_EQ(run.JobCount(), 1);
  EXPECT_STREQ(run.Jobs().GetAt(0)->destination.GetText(), (dir / L"in\\other.mp4").c_str());
  EXPECT_TRUE(FileExists(dir / L"in\\other.mp4"));
  EXPECT_TRUE(ReadBytes(itself) == before);
  EXPECT_EQ(run.ErrorResults().GetCount(), 0);
  ASSERT_EQ(run.InfoResults().GetCount(), 1);
  const ConversionResult* note = run.InfoResults().GetAt(0);
  EXPECT_STREQ(note->sourcePath.GetText(), itself.c_str());
  ASSERT_EQ(note->lines.GetCount(), 1);
  EXPECT_STREQ(note->lines.GetAt(0)->GetText(), kCopyOntoItselfNote);
  const std::vector<std::wstring> roots = ErrorsWindowRoots(run.ErrorResults(), run.InfoResults());
  ASSERT_EQ(roots.size(), 1u);
  EXPECT_NE(roots[0].find(itself), std::wstring::npos);
}

}  // namespace
