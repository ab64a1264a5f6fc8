// Every help page a Help button of the suite opens is in the built program
// folder and in the suite's package: the pages the windows name, and those
// the shipped encoders' descriptions name.
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConversionWindow.h"
#include "FormParser.h"
#include "GenericPage.h"
#include "NamingDialog.h"
#include "OptionsWindow.h"
#include "SubEncoderPage.h"
#include "TestSupport.h"

namespace {

std::vector<std::string> TextLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(at, end - at));
    at = end + (bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The help files of a description's help buttons, sub-forms included.
void CollectHelpButtons(const XStringList& lines, std::vector<std::wstring>& files) {
  FormRecordList records;
  ParseFormLines(lines, records);
  for (int64_t i = 0; i < records.GetCount(); ++i) {
    const FormRecord& r = *records.GetAt(i);
    if (r.kind == FormKind::HelpButton) files.push_back(r.helpButton.file.GetText());
    if (r.kind == FormKind::SubForm) CollectHelpButtons(r.subForm.lines, files);
  }
}

// The help targets of every shipped encoder in the built encoder folder.
std::vector<std::wstring> EncoderHelpTargets(const std::wstring& bin) {
  std::vector<std::wstring> files;
  for (const trvtest::FoundEntry& entry : trvtest::FindEntries(bin + L"encoder\\*")) {
    if (!entry.folder || entry.name[0] == L'.') continue;
    std::string text = trvtest::ReadBytes(bin + L"encoder\\" + entry.name + L"\\encoder.txt");
    XStringList lines;
    for (const std::string& line : TextLines(text)) lines.Add(Wide(line).c_str());
    CollectHelpButtons(lines, files);
  }
  return files;
}

// The destinations of the package script's "[CopyFile]" commands, relative
// to the install folder.
std::set<std::wstring> PackagedFiles(const std::wstring& script) {
  std::set<std::wstring> files;
  std::vector<std::string> lines = TextLines(trvtest::ReadBytes(script));
  const std::string destination = "<Destination>";
  for (size_t i = 0; i + 2 < lines.size(); ++i)
    if (lines[i] == "[CopyFile]" && lines[i + 2].compare(0, destination.size(), destination) == 0)
      files.insert(Wide(lines[i + 2].substr(destination.size())));
  return files;
}

TEST(HelpPages, EveryHelpTargetIsBuiltAndPackaged) {
  const std::wstring bin = trvtest::BinDir();
  std::vector<std::wstring> targets = {kOptionsHelpPage, kConversionHelpPage, kNamingHelpPage,
                                       kTandrelHelpPage, kGenericPageHelpFile};
  const std::vector<std::wstring> encoders = EncoderHelpTargets(bin);
  EXPECT_FALSE(encoders.empty()) << "the shipped encoder's description names no help page";
  targets.insert(targets.end(), encoders.begin(), encoders.end());

  const std::wstring script = trvtest::EnvFolder(L"TRV_SUITE_PACKAGE_DIR") + L"setup.dat";
  ASSERT_TRUE(trvtest::FileExists(script)) << "the 32-bit tree packs the suite";
  const std::set<std::wstring> packaged = PackagedFiles(script);
  for (const std::wstring& target : targets) {
    SCOPED_TRACE(std::string(target.begin(), target.end()));
    const std::string page = trvtest::ReadBytes(bin + target);
    EXPECT_NE(page.find("<h1>"), std::string::npos);
    EXPECT_EQ(packaged.count(target), 1u);
  }
}

}  // namespace
