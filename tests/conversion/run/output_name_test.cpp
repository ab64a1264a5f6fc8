// The output file name builder: folders, templates, the tags it adds, the
// "[unique]" counter, the clean-up settings and the path limits.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Formatting.h"
#include "OutputNameBuilder.h"
#include "Registry.h"
#include "TagSet.h"

namespace {

constexpr const wchar_t* kTestRoot = L"Software\\Morvane\\TrevaloVideoTest-h-settings";

struct Tag {
  const wchar_t* name;
  const wchar_t* value;
};

void SetSource(SourceFileRecord& source, const wchar_t* path, const std::vector<Tag>& tags = {},
               uint64_t durationMs = 0) {
  source.path = path;
  source.durationMs = durationMs;
  XTagSet set;
  for (const Tag& t : tags) set.Add(t.name, t.value);
  set.Serialise(source.tags);
}

std::wstring BuildWith(const SourceFileRecord& source, const wchar_t* folder, const wchar_t* tmpl,
                       const wchar_t* extension, OutputNameServices* services) {
  return BuildOutputFileName(source, XString(folder), XString(tmpl), XString(extension), services)
      .GetText();
}

// Records what reaches the tag pass and lends extra tags.
class RecordingServices : public OutputNameServices {
 public:
  XTagSet extras;
  bool lendExtras = false;
  std::vector<std::wstring> names;   // the tag set's names as the pass saw them
  std::vector<std::wstring> values;
  std::vector<Tag> replacement;      // when not empty the pass replaces the whole set
  int passes = 0;

  const XTagSet* ExtraTags() override { return lendExtras ? &extras : nullptr; }
  void RunTagPass(XTagSet& tags) override {
    ++passes;
    names.clear();
    values.clear();
    for (int64_t i = 0; i < tags.GetCount(); ++i) {
      names.push_back(tags.GetAt(i)->name.GetText());
      values.push_back(tags.GetAt(i)->value.GetText());
    }
    if (!replacement.empty()) {
      tags.Clear();
      for (const Tag& t : replacement) tags.Add(t.name, t.value);
    }
  }
  std::wstring ValueOf(const wchar_t* name) const {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return values[i];
    return L"<absent>";
  }
};

class OutputNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedRoot_ = GetRegistryRootPath();
    savedHive_ = GetRegistryDefaultHive();
    DeleteKeyTree(HKEY_CURRENT_USER, L"Software\\Morvane", L"TrevaloVideoTest-h-settings");
    SetRegistryRoot(HKEY_CURRENT_USER, kTestRoot);
    LoadNumberFormat();
    memcpy(savedSeparator_, numberFormatCache.timeSeparator, sizeof savedSeparator_);
    SetTimeSeparator(L":");
  }
  void TearDown() override {
    memcpy(numberFormatCache.timeSeparator, savedSeparator_, sizeof savedSeparator_);
    DeleteKeyTree(HKEY_CURRENT_USER, L"Software\\Morvane", L"TrevaloVideoTest-h-settings");
    SetRegistryRoot(savedHive_, savedRoot_.IsEmpty() ? nullptr : savedRoot_.GetText());
  }
  static void SetTimeSeparator(const wchar_t* s) {
    wcsncpy(numberFormatCache.timeSeparator, s, 5);
    numberFormatCache.timeSeparator[5] = 0;
  }
  static uint32_t Counter() { return RegReadDword(L"Unique", nullptr, nullptr); }

  RecordingServices services_;
  // A name built with the recording services.
  std::wstring Build(const SourceFileRecord& source, const wchar_t* folder, const wchar_t* tmpl,
                     const wchar_t* extension) {
    return BuildWith(source, folder, tmpl, extension, &services_);
  }
  SourceFileRecord source_;
  XString savedRoot_;
  HKEY savedHive_ = nullptr;
  wchar_t savedSeparator_[6] = {};
};

}  // namespace

TEST_F(OutputNameTest, FoldersAndTemplates) {
  struct Case {
    const wchar_t* path;
    const wchar_t* folder;
    const wchar_t* tmpl;
    const wchar_t* extension;
    const wchar_t* want;
  };
  const Case cases[] = {
      // beside the source
      {L"C:\\V\\a.mkv", L"", L"[artist]", L".mp4", L"C:\\V\\a.mp4"},
      {L"C:\\Videos\\a.mkv", L"[origdrive]", L"[origpath]\\[origfilename]", L".mp4",
       L"C:\\Videos\\a.mp4"},
      {L"C:\\a.mkv", L"[origdrive]", L"[origpath]\\[origfilename]", L".mp4", L"C:\\a.mp4"},
      {L"C:\\One\\Two\\a.b.mkv", L"[origdrive]", L"[origpath]\\[origfilename]", L".avi",
       L"C:\\One\\Two\\a.b.avi"},
      {L"\\\\server\\share\\v\\a.mkv", L"[origdrive]", L"[origpath]\\[origfilename]", L".mp4",
       L"\\\\server\\share\\v\\a.mp4"},
      // a chosen folder keeps the source's path below it
      {L"C:\\Videos\\a.mkv", L"D:\\Out\\", L"[origpath]\\[origfilename]", L".mp4",
       L"D:\\Out\\Videos\\a.mp4"},
      // with or without its backslash
      {L"C:\\V\\a.mkv", L"E:\\Out", L"", L".mp4", L"E:\\Out\\a.mp4"},
      {L"C:\\V\\a.mkv", L"E:\\Out\\", L"", L".mp4", L"E:\\Out\\a.mp4"},
      {L"C:\\V\\a.mkv", L"E:\\Out", L"[origfilename]", L".mp4", L"E:\\Out\\a.mp4"},
      // a template of its own, with folders of its own
      {L"C:\\V\\a.mkv", L"E:\\Out\\", L"[tag]extension[]\\x [origfilename]", L".webm",
       L"E:\\Out\\webm\\x a.webm"},
      // the extension is appended as given
      {L"C:\\V\\a.mkv", L"E:\\Out\\", L"[origfilename]", L".IGNORE", L"E:\\Out\\a.IGNORE"},
      {L"C:\\V\\a.mkv", L"E:\\Out\\", L"[origfilename]", L"", L"E:\\Out\\a"},
  };
  for (const Case& c : cases) {
    SetSource(source_, c.path, {{L"artist", L"Someone"}});
    EXPECT_EQ(c.want, Build(source_, c.folder, c.tmpl, c.extension)) << c.path << L" " << c.folder;
  }
}

TEST_F(OutputNameTest, FixedDestinationSkipsFolderTemplateAndCounter) {
  SetSource(source_, L"C:\\V\\a.mkv", {{L"artist", L"X"}});
  source_.destination = L"D:\\Out\\Clip";
  EXPECT_EQ(L"D:\\Out\\Clip.mp4", Build(source_, L"E:\\Other\\", L"[unique] [artist]", L".mp4"));
  EXPECT_EQ(0u, Counter());
  EXPECT_EQ(0, services_.passes);
  // ... but the clean-up still applies.
  source_.destination = L"D:\\Out\\a?b|c";
  EXPECT_EQ(L"D:\\Out\\a\u00bfb-c.mp4", Build(source_, L"", L"", L".mp4"));
}

TEST_F(OutputNameTest, DisplayFormFolderBecomesAPath) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  SetSource(source_, L"C:\\V\\a.mkv");
  source_.destination = L"[Temporary Folder]\\Clip";
  EXPECT_EQ(std::wstring(temp) + L"Clip.mp4", Build(source_, L"", L"", L".mp4"));
}

TEST_F(OutputNameTest, UniqueCounterCountsExactTokenOnly) {
  SetSource(source_, L"C:\\V\\a.mkv");
  EXPECT_EQ(L"D:\\Out\\a-1.mp4", Build(source_, L"D:\\Out\\", L"[origfilename]-[unique]", L".mp4"));
  EXPECT_EQ(L"D:\\Out\\a-2.mp4", Build(source_, L"D:\\Out\\", L"[origfilename]-[unique]", L".mp4"));
  EXPECT_EQ(2u, Counter());
  EXPECT_EQ(L"2", services_.ValueOf(L"unique"));
  // Another letter case is not the token and does not count.
  Build(source_, L"D:\\Out\\", L"[origfilename]-[Unique]", L".mp4");
  EXPECT_EQ(2u, Counter());
  EXPECT_EQ(L"<absent>", services_.ValueOf(L"unique"));
  // The counter goes on from what is stored.
  RegWriteDword(41, L"Unique", nullptr, nullptr);
  EXPECT_EQ(L"D:\\Out\\42.mp4", Build(source_, L"D:\\Out\\", L"[unique]", L".mp4"));
}

TEST_F(OutputNameTest, AddedTagsFollowTheFilesOwn) {
  SetSource(source_, L"C:\\Videos\\Clip One.mkv", {{L"date", L"FILE"}, {L"artist", L"A"}}, 3723000);
  EXPECT_EQ(L"D:\\Out\\FILE.mp4", Build(source_, L"D:\\Out\\", L"[tag]date[]", L".mp4"));
  const std::vector<std::wstring> want = {
      L"date", L"artist", L"length", L"length_mmss", L"length_hhmmss", L"extension",
      L"origdrive", L"origpath", L"origfilename", L"date", L"time", L"day_of_week",
      L"now_year", L"Title"};
  EXPECT_EQ(want, services_.names);
  EXPECT_EQ(L"3723000", services_.ValueOf(L"length"));
  EXPECT_EQ(L"mp4", services_.ValueOf(L"extension"));
  EXPECT_EQ(L"C:\\", services_.ValueOf(L"origdrive"));
  EXPECT_EQ(L"Videos", services_.ValueOf(L"origpath"));
  EXPECT_EQ(L"Clip One", services_.ValueOf(L"origfilename"));
  EXPECT_EQ(L"Clip One", services_.ValueOf(L"Title"));
  SYSTEMTIME now;
  GetSystemTime(&now);
  EXPECT_EQ(std::to_wstring(now.wYear), services_.values[12]);
  EXPECT_EQ(std::to_wstring(now.wDayOfWeek), services_.values[11]);
  EXPECT_FALSE(services_.values[9].empty());   // the date
  EXPECT_FALSE(services_.values[10].empty());  // the time
}

TEST_F(OutputNameTest, TitleAddedOnlyWithoutOne) {
  struct Case {
    std::vector<Tag> tags;
    const wchar_t* want;
    bool added;
  };
  const Case cases[] = {
      {{}, L"E:\\a.mp4", true},
      {{{L"TITLE", L"Own"}}, L"E:\\Own.mp4", false},
      {{{L"artist", L"A"}}, L"E:\\a.mp4", true},
  };
  for (const Case& c : cases) {
    SetSource(source_, L"C:\\V\\a.mkv", c.tags);
    EXPECT_EQ(c.want, Build(source_, L"E:\\", L"[title]", L".mp4"));
    EXPECT_EQ(c.added ? L"a" : L"<absent>", services_.ValueOf(L"Title"));
  }
}

// An empty title tag of the file must not hide the file name standing in for it.
TEST_F(OutputNameTest, EmptyTitleFallsBackToFileName) {
  SetSource(source_, L"C:\\V\\a.mkv", {{L"title", L""}, {L"artist", L"A"}});
  EXPECT_EQ(L"E:\\A - a.mp4", Build(source_, L"E:\\", L"[artist] - [title]", L".mp4"));
  EXPECT_EQ(L"a", services_.ValueOf(L"Title"));
  EXPECT_EQ(L"<absent>", services_.ValueOf(L"title"));  // exact name: only the added one is left
  // An empty first title with a real one behind it: the real one counts.
  SetSource(source_, L"C:\\V\\a.mkv", {{L"title", L""}, {L"Title", L"Real"}});
  EXPECT_EQ(L"E:\\Real.mp4", Build(source_, L"E:\\", L"[title]", L".mp4"));
  EXPECT_EQ(std::vector<std::wstring>(1, L"Title"),
            std::vector<std::wstring>(services_.names.begin(), services_.names.begin() + 1));
}

TEST_F(OutputNameTest, DurationTags) {
  struct Case {
    uint64_t ms;
    const wchar_t* separator;
    const wchar_t* want;
  };
  const Case cases[] = {
      {3723000, L":", L"E:\\3723000 1.02.03 01.02.03.mp4"},
      {45000, L":", L"E:\\45000 0.45 00.00.45.mp4"},
      {0, L":", L"E:\\0 0.00 00.00.00.mp4"},
      // a separator that holds a dot is kept as it is
      {3723000, L"h.", L"E:\\3723000 1h.02h.03 01h.02h.03.mp4"},
      {3723000, L"-", L"E:\\3723000 1.02.03 01.02.03.mp4"},
  };
  for (const Case& c : cases) {
    SetTimeSeparator(c.separator);
    SetSource(source_, L"C:\\V\\a.mkv", {}, c.ms);
    EXPECT_EQ(c.want, Build(source_, L"E:\\", L"[tag]length[] [tag]length_mmss[] [tag]length_hhmmss[]",
                            L".mp4"));
  }
}

TEST_F(OutputNameTest, ExtraTagsAndTagPass) {
  services_.lendExtras = true;
  services_.extras.Add(L"[disk label]", L"Holiday");
  services_.extras.Add(L"artist", L"not this one");
  SetSource(source_, L"C:\\V\\a.mkv", {{L"artist", L"Own"}});
  // An extra name is a field token of its own; a present name is not replaced.
  EXPECT_EQ(L"E:\\Holiday - Own.mp4", Build(source_, L"E:\\", L"[disk label] - [artist]", L".mp4"));
  EXPECT_EQ(L"[disk label]", services_.names[services_.names.size() - 1]);
  // The pass may replace the whole set.
  services_.replacement = {{L"artist", L"Cleaned"}};
  EXPECT_EQ(L"E:\\Cleaned.mp4", Build(source_, L"E:\\", L"[artist]", L".mp4"));
  // Without services neither happens.
  EXPECT_EQ(L"E:\\Own.mp4", BuildWith(source_, L"E:\\", L"[artist]", L".mp4", nullptr));
}

TEST_F(OutputNameTest, ReplacementPairs) {
  SetSource(source_, L"C:\\V\\a.mkv", {{L"artist", L"Who? Me: <yes> *|/"}});
  EXPECT_EQ(L"E:\\Who\u00bf Me; \u00abyes\u00bb ---.mp4", Build(source_, L"E:\\", L"[artist]", L".mp4"));
  // The user's own pairs replace the built-in ones.
  RegWriteString(L"?!:_", L"FileNameChrReplace", nullptr, nullptr);
  EXPECT_EQ(L"E:\\Who! Me_ <yes> *|-.mp4", Build(source_, L"E:\\", L"[artist]", L".mp4"));
  // An empty value means the built-in pairs.
  RegWriteString(L"", L"FileNameChrReplace", nullptr, nullptr);
  EXPECT_EQ(L"E:\\Who\u00bf Me; \u00abyes\u00bb ---.mp4", Build(source_, L"E:\\", L"[artist]", L".mp4"));
}

TEST_F(OutputNameTest, QuotesAndControlCharactersNeverReachTheResult) {
  struct Case {
    const wchar_t* pairs;  // the user's replacement list
    const wchar_t* value;  // the tag the template uses
  };
  const Case cases[] = {
      {nullptr, L"a\"b\tc"},
      {L"?!", L"say \"hi\" -y -i x"},   // a list without the double quote
      {L"x\"y\"", L"xyz"},             // a list that makes double quotes
      {L"x\x01", L"x"},                // and one that makes control characters
  };
  for (const Case& c : cases) {
    RegWriteString(c.pairs ? c.pairs : L"", L"FileNameChrReplace", nullptr, nullptr);
    SetSource(source_, L"C:\\V\\a.mkv", {{L"artist", c.value}});
    std::wstring out = Build(source_, L"E:\\Out\\", L"[artist]", L".mp4");
    EXPECT_EQ(std::wstring::npos, out.find(L'"')) << out;
    for (wchar_t ch : out) EXPECT_GE(ch, 32) << out;
    EXPECT_EQ(0u, out.find(L"E:\\Out\\")) << out;
  }
  // A fixed destination gets the same treatment.
  RegWriteString(L"?!", L"FileNameChrReplace", nullptr, nullptr);
  source_.destination = L"D:\\Out\\say \"hi\"";
  EXPECT_EQ(L"D:\\Out\\say 'hi'.mp4", Build(source_, L"", L"", L".mp4"));
}

TEST_F(OutputNameTest, AsciiOnlyPaths) {
  SetSource(source_, L"C:\\V\\a.mkv", {{L"artist", L"Clip \u65e5\u672c"}});
  EXPECT_EQ(L"E:\\Clip \u65e5\u672c.mp4", Build(source_, L"E:\\", L"[artist]", L".mp4"));
  RegWriteDword(1, L"FileNameANSIFilenameOnly", nullptr, nullptr);
  // No ASCII counterpart: "?", which the built-in pairs turn into an inverted one.
  EXPECT_EQ(L"E:\\Clip \u00bf\u00bf.mp4", Build(source_, L"E:\\", L"[artist]", L".mp4"));
  // The folder is restricted too; the result holds nothing else beyond ASCII.
  std::wstring out = Build(source_, L"E:\\\u65e5\u00d6ut\\", L"[artist]", L".mp4");
  EXPECT_EQ(0u, out.find(L"E:\\\u00bf")) << out;
  for (wchar_t ch : out) EXPECT_TRUE(ch < 128 || ch == 0xbf) << out;
  // A value of another type counts as 0.
  RegWriteString(L"1", L"FileNameANSIFilenameOnly", nullptr, nullptr);
  EXPECT_EQ(L"E:\\Clip \u65e5\u672c.mp4", Build(source_, L"E:\\", L"[artist]", L".mp4"));
}

TEST_F(OutputNameTest, LongPathsAreShortened) {
  const std::wstring deep = L"C:\\" + std::wstring(120, L'f') + L"\\" + std::wstring(120, L'g') + L"\\";
  struct Case {
    std::wstring path, folder, tmpl;
  };
  const Case cases[] = {
      // a source deeper than 260 characters, output beside it
      {deep + std::wstring(40, L'n') + L".mkv", L"[origdrive]", L"[origpath]\\[origfilename]"},
      {deep + std::wstring(40, L'n') + L".mkv", L"", L""},
      // a long tag in the template
      {L"C:\\V\\a.mkv", L"E:\\Out\\", std::wstring(300, L'x')},
      {L"\\\\?\\" + deep + L"a.mkv", L"[origdrive]", L"[origpath]\\[origfilename]"},
  };
  for (const Case& c : cases) {
    SetSource(source_, c.path.c_str());
    std::wstring out = Build(source_, c.folder.c_str(), c.tmpl.c_str(), L".mp4");
    EXPECT_LT(out.size(), 260u) << out;
    EXPECT_EQ(L".mp4", out.substr(out.size() - 4)) << out;
    EXPECT_EQ(std::wstring::npos, out.find(L"\\\\", 2)) << out;
  }
}

TEST_F(OutputNameTest, DotInFolderIsNotAnExtension) {
  SetSource(source_, L"C:\\My.Videos\\clip");
  EXPECT_EQ(L"C:\\My.Videos\\clip.mp4", Build(source_, L"", L"", L".mp4"));
  SetSource(source_, L"C:\\My.Videos\\clip.mkv");
  EXPECT_EQ(L"C:\\My.Videos\\clip.mp4", Build(source_, L"", L"", L".mp4"));
}

TEST_F(OutputNameTest, TagsStayBelowTheFolder) {
  const wchar_t* values[] = {L"..", L"..\\..\\Windows\\x", L"../../x", L"C:\\Windows\\x", L"\\\\host\\s"};
  for (const wchar_t* v : values) {
    SetSource(source_, L"C:\\V\\a.mkv", {{L"artist", v}});
    std::wstring out = Build(source_, L"E:\\Out\\", L"[artist]\\[origfilename]", L".mp4");
    EXPECT_EQ(0u, out.find(L"E:\\Out\\")) << out;
    size_t start = 0;
    for (;;) {  // no component is "." or ".."
      size_t end = out.find(L'\\', start);
      std::wstring part = out.substr(start, end == std::wstring::npos ? end : end - start);
      EXPECT_TRUE(part != L"." && part != L"..") << out;
      if (end == std::wstring::npos) break;
      start = end + 1;
    }
    EXPECT_EQ(std::wstring::npos, out.find(L"\\\\")) << out;
  }
}
