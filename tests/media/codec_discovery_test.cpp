// Codec discovery in a program folder laid out by the test, with the real
// registry cache (its key is absolute, so every value the tests touch is put
// back as it was).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "CodecDiscovery.h"
#include "ProductKey.h"
#include "plugins/FixtureSupport.h"

using mediatest::CopyFixture;
using mediatest::PluginLog;
using mediatest::ProgramFolderScope;
using mediatest::RegValueGuard;
using trvtest::ScratchDir;
using trvtest::WriteBytes;

namespace {

// Encodes each character low byte first after the FF FE mark, so 'M' (0x4D) becomes the bytes 4D
// 00. Both bytes are masked or shifted out by hand, and the text is taken as 16-bit units.
std::string Utf16File(const std::wstring& text) {
  std::string bytes("\xFF\xFE", 2);
  for (wchar_t c : text) {
    bytes.push_back((char)(c & 0xFF));
    bytes.push_back((char)(c >> 8));
  }
  return bytes;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Gives each test its own program folder and an empty set of cache values. SetUp fills the folder
// before folder_ makes it the program folder, and TearDown undoes both even when an ASSERT in
// SetUp stopped it halfway.
class CodecDiscoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HKEY k = nullptr;
    // Noted before anything can write to the cache, because TearDown removes the key only if the
    // test run brought it into being.
    keyExisted_ = RegOpenKeyExW(HKEY_CURRENT_USER, kDecoderCacheKey, 0, KEY_READ, &k) == ERROR_SUCCESS;
    if (k) RegCloseKey(k);
    // The order must match the table in Cache(), which picks a guard by its position here.
    for (const wchar_t* v : {L".trva", L".trvb", L".trvc", L".trvd", L".trvz", L"."})
      guards_.emplace_back(new RegValueGuard(kDecoderCacheKey, v));
    // With these values gone, a search finds nothing cached unless the test itself stores
    // something first.
    for (auto& g : guards_) g->Delete();

    prog = dir.Path() + L"prog\\";
    ASSERT_TRUE(CopyFixture(L"dec_two.dll", prog + L"decoder\\dec_two.dll"));
    ASSERT_TRUE(CopyFixture(L"dec_nocreate.dll", prog + L"decoder\\dec_nocreate.dll"));
    ASSERT_TRUE(CopyFixture(L"dec_one.dll", prog + L"decoder\\dec_one.dll"));
    // This copy lies outside decoder\, where the scan does not look, so a decoder bound from this
    // path can only have come from the cache.
    ASSERT_TRUE(CopyFixture(L"dec_two.dll", prog + L"elsewhere\\dec_cached.dll"));
    ASSERT_TRUE(CopyFixture(L"enc_full.dll", prog + L"encoder\\Alpha.DLL"));
    ASSERT_TRUE(CopyFixture(L"enc_noremove.dll", prog + L"encoder\\Broken.DLL"));
    ASSERT_TRUE(CopyFixture(L"enc_nocreate.dll", prog + L"encoder\\NoCreate.DLL"));
    folder_.reset(new ProgramFolderScope(prog));
  }
  // The guards go before the key is deleted, so that they put their values back while the key is
  // still there to hold them. folder_ may still be null after a failed SetUp, and resetting it is
  // then harmless.
  void TearDown() override {
    folder_.reset();
    guards_.clear();
    if (!keyExisted_) RegDeleteKeyW(HKEY_CURRENT_USER, kDecoderCacheKey);  // only when left empty
  }
  // Finds the guard by the position of its name. A name that is not in the table yields the .trva
  // guard, so a new extension has to be added here, to the loop bound and to the list in SetUp.
  RegValueGuard& Cache(const wchar_t* value) {
    static const wchar_t* names[] = {L".trva", L".trvb", L".trvc", L".trvd", L".trvz", L"."};
    for (size_t i = 0; i < 6; ++i)
      if (wcscmp(names[i], value) == 0) return *guards_[i];
    return *guards_[0];
  }

  // Must stay declared before log, whose initializer takes its path from dir. Members are
  // destroyed in reverse order, so the log also goes before its folder.
  ScratchDir dir{L"trvcodec"};
  PluginLog log{dir / L"calls.log"};
  std::wstring prog;
  TraceCtx ctx = {};

 private:
  bool keyExisted_ = false;
  std::vector<std::unique_ptr<RegValueGuard>> guards_;
  std::unique_ptr<ProgramFolderScope> folder_;
};

}  // namespace

TEST_F(CodecDiscoveryTest, ScanFindsTheDecoderAndCachesItsPath) {
  clTrDecoder dec;
  // SetUp deleted the cached value, so this result has to come from scanning decoder\, which also
  // holds two libraries that must be passed over for .trvd.
  ASSERT_TRUE(clTrCodecHandler::FindDecoder(L"C:\\media\\clip.trvd", dec, &ctx));
  std::wstring expected = prog + L"decoder\\dec_one.dll";
  EXPECT_STREQ(expected.c_str(), dec.dllPath.GetText());
  EXPECT_STREQ(L".trvd", dec.BoundExtension());
  EXPECT_NE(nullptr, dec.instance);
  EXPECT_EQ(expected, Cache(L".trvd").Get());
  // Every DecoderInfo reached the plug-in zeroed apart from its index.
  for (const std::string& line : log.Lines()) EXPECT_EQ(std::string::npos, line.find("dirty")) << line;

  // The extension is matched without regard to ASCII case (".TRVB" listed).
  clTrDecoder other;
  EXPECT_TRUE(clTrCodecHandler::FindDecoder(L"C:\\media\\clip.trvb", other, &ctx));
  EXPECT_EQ(expected, Cache(L".trvb").Get());
}

TEST_F(CodecDiscoveryTest, CacheHitIsUsedAndWrittenAgain) {
  std::wstring cached = prog + L"elsewhere\\dec_cached.dll";
  // Stored as REG_EXPAND_SZ, which reads like REG_SZ; the success writes it back as REG_SZ.
  {
    HKEY k = nullptr;
    // Creates the key rather than opening it, since on a machine that never cached a decoder it
    // does not exist yet.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kDecoderCacheKey, 0, nullptr, 0,
                                             KEY_SET_VALUE, nullptr, &k, nullptr));
    // The size is in bytes and counts the terminating null, hence one more character than the text
    // and two bytes for each.
    RegSetValueExW(k, L".trvc", 0, REG_EXPAND_SZ, (const BYTE*)cached.c_str(),
                   (DWORD)((cached.size() + 1) * 2));
    RegCloseKey(k);
  }
  clTrDecoder dec;
  ASSERT_TRUE(clTrCodecHandler::FindDecoder(L"C:\\media\\clip.trvc", dec, &ctx));
  EXPECT_STREQ(cached.c_str(), dec.dllPath.GetText());
  EXPECT_EQ(cached, Cache(L".trvc").Get());  // Get answers only REG_SZ
}

TEST_F(CodecDiscoveryTest, StaleCacheFallsBackToTheScanAndIsOverwritten) {
  Cache(L".trvd").Set(prog + L"elsewhere\\dec_cached.dll");  // lists .trvc and .TRVA only
  clTrDecoder dec;
  ASSERT_TRUE(clTrCodecHandler::FindDecoder(L"C:\\media\\clip.trvd", dec, &ctx));
  EXPECT_EQ(prog + L"decoder\\dec_one.dll", Cache(L".trvd").Get());

  // A cached path to a missing file is tried, then superseded the same way.
  Cache(L".trvd").Set(prog + L"gone\\nothing.dll");
  // A fresh decoder is needed here: dec is already bound to .trvd and would be reused without a
  // look at the cache.
  clTrDecoder again;
  ASSERT_TRUE(clTrCodecHandler::FindDecoder(L"C:\\media\\other.trvd", again, &ctx));
  EXPECT_EQ(prog + L"decoder\\dec_one.dll", Cache(L".trvd").Get());
}

TEST_F(CodecDiscoveryTest, NoDecoderLeavesTheStaleValueAndAnEmptyBinding) {
  std::wstring stale = prog + L"elsewhere\\dec_cached.dll";
  Cache(L".trvz").Set(stale);
  clTrDecoder dec;
  EXPECT_FALSE(clTrCodecHandler::FindDecoder(L"C:\\media\\clip.trvz", dec, &ctx));
  // A failed search neither deletes nor replaces the cached path; only a success writes the value.
  EXPECT_EQ(stale, Cache(L".trvz").Get());
  EXPECT_EQ(nullptr, dec.module);
  EXPECT_EQ(nullptr, dec.instance);
  EXPECT_STREQ(L"", dec.BoundExtension());
  // No plug-in is left loaded.
  EXPECT_EQ(nullptr, GetModuleHandleW((prog + L"decoder\\dec_one.dll").c_str()));
  // The cached library was tried as well as those in decoder\, so both must have been released
  // again.
  EXPECT_EQ(nullptr, GetModuleHandleW(stale.c_str()));
}

TEST_F(CodecDiscoveryTest, SameExtensionReusesTheBoundDecoder) {
  clTrDecoder dec;
  ASSERT_TRUE(clTrCodecHandler::FindDecoder(L"C:\\media\\a.trvd", dec, &ctx));
  // Neither the registry nor the folder is looked at again: a bogus cache
  // value survives and the plug-in only sees a new instance.
  Cache(L".trvd").Set(L"bogus");
  // Drops the lines of the first binding, so that the comparison below sees only what the reuse
  // did.
  log.Clear();
  // Drive, folder and file name all differ, and the extension differs in case; only the extension,
  // compared without case, decides about the reuse.
  ASSERT_TRUE(clTrCodecHandler::FindDecoder(L"D:\\other\\b.TRVD", dec, &ctx));
  // The old instance is destroyed before the new one is created, so the two never exist side by
  // side.
  std::vector<std::string> expected = {"dec_one:destroy", "dec_one:create"};
  EXPECT_EQ(expected, log.Lines());
  EXPECT_EQ(L"bogus", Cache(L".trvd").Get());
  EXPECT_NE(nullptr, dec.instance);
}

TEST_F(CodecDiscoveryTest, FileWithoutExtensionSearchesDot) {
  clTrDecoder dec;
  // The dot in the folder name is deliberate: taking the last dot of the whole path would give
  // ".d\noext" instead of the bare "." expected here.
  ASSERT_TRUE(clTrCodecHandler::FindDecoder(L"C:\\media.d\\noext", dec, &ctx));
  EXPECT_STREQ(L".", dec.BoundExtension());
  EXPECT_EQ(prog + L"decoder\\dec_one.dll", Cache(L".").Get());
}

TEST_F(CodecDiscoveryTest, LoadEncoderBindsCreatesAndTraces) {
  std::wstring tracePath = dir / L"trace.txt";
  HANDLE traceFile = CreateFileW(tracePath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, traceFile);
  TraceCtx traced = {0, 0, traceFile};
  clTrEncoder enc;
  EXPECT_TRUE(clTrCodecHandler::LoadEncoder(L"Alpha", enc, &traced));
  EXPECT_NE(nullptr, enc.instance);
  // Closed before the file is read back and before traced goes out of use; the second load below
  // passes no context.
  CloseHandle(traceFile);

  std::string raw = trvtest::ReadBytes(tracePath);
  // The trace is UTF-16 text, so the number of characters is half the number of bytes.
  std::wstring trace((const wchar_t*)raw.data(), raw.size() / 2);
  EXPECT_NE(std::wstring::npos, trace.find(L"->->  [clTrCodecHandler::LoadEncoder]\r\n"));
  EXPECT_NE(std::wstring::npos,
            trace.find(L"Loading Encoder '" + prog + L"encoder\\Alpha.DLL'  [clTrCodecHandler::LoadEncoder]\r\n"));
  EXPECT_NE(std::wstring::npos, trace.find(L"<-<-  [clTrCodecHandler::LoadEncoder]\r\n"));

  // A second load releases the first instance and library before binding
  // anew; without a context the plug-in still gets a zeroed record.
  log.Clear();
  EXPECT_TRUE(clTrCodecHandler::LoadEncoder(L"Alpha", enc, nullptr));
  // The order matters: the instance is destroyed while its library is still loaded, then the
  // library is detached, and only then is the new instance created.
  std::vector<std::string> expected = {"enc_full:destroy", "enc_full:detach", "enc_full:create zero-ctx"};
  EXPECT_EQ(expected, log.Lines());
}

// One encoder object goes through all three failures in turn, so each load also has to cope with
// what the previous one left behind.
TEST_F(CodecDiscoveryTest, LoadEncoderFailures) {
  clTrEncoder enc;
  log.Clear();
  // One export missing: ENC_Create is never called.
  EXPECT_FALSE(clTrCodecHandler::LoadEncoder(L"Broken", enc, &ctx));
  EXPECT_FALSE(HasLine(log.Lines(), "enc_noremove:create zero-ctx"));
  EXPECT_EQ(nullptr, enc.instance);
  // Create answers null.
  EXPECT_FALSE(clTrCodecHandler::LoadEncoder(L"NoCreate", enc, &ctx));
  EXPECT_TRUE(HasLine(log.Lines(), "enc_nocreate:create zero-ctx"));
  EXPECT_FALSE(clTrCodecHandler::LoadEncoder(L"Missing", enc, &ctx));
  EXPECT_EQ(nullptr, enc.module);
  // The library with the missing export was loaded before the failure was noticed, and this line
  // shows that it was unloaded again.
  EXPECT_TRUE(HasLine(log.Lines(), "enc_noremove:detach"));
}

// One encoder.txt and what ReadEncoderInfo makes of it. Without a header line the answer is
// .IGNORE and the out text is not written, which is why "untouched" survives in those rows.
struct EncoderInfoCase {
  const char* name;
  const char* file;  // null: no encoder.txt
  const wchar_t* extension;
  const wchar_t* program;  // what the out text holds afterwards
};

TEST_F(CodecDiscoveryTest, EncoderDescriptionHeader) {
  // The header must match exactly: capitals or a trailing blank make it an ordinary line. Once it
  // is found, missing lines count as empty, so "[codec]" alone gives two empty texts rather than
  // .IGNORE. The first header wins, and CR, LF and CRLF all end a line.
  const EncoderInfoCase cases[] = {
      {"Alpha", "; settings of the encoder\r\nname=x\r\n[codec]\r\n.mkv\r\nffmpeg.exe\r\n[form]\r\n", L".mkv",
       L"ffmpeg.exe"},
      {"Caps", "[CODEC]\r\n.mp4\r\nx.exe\r\n", L".IGNORE", L"untouched"},
      {"Spaced", "[codec] \n.mp4\nx.exe\n", L".IGNORE", L"untouched"},
      {"EndsAfterHeader", "[codec]", L"", L""},
      {"NoProgram", "[codec]\n.avi\n", L".avi", L""},
      {"SecondHeader", "[codec]\r.ts\rffmpeg-lgpl.exe\r[codec]\r.no\r", L".ts", L"ffmpeg-lgpl.exe"},
      {"Ignored", "[codec]\n.IGNORE\ncopy\n", L".IGNORE", L"copy"},
      {"NoFile", nullptr, L".IGNORE", L"untouched"},
  };
  for (const EncoderInfoCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::wstring name(c.name, c.name + strlen(c.name));
    if (c.file) {
      CreateDirectoryW((prog + L"encoder\\" + name).c_str(), nullptr);
      ASSERT_TRUE(WriteBytes(prog + L"encoder\\" + name + L"\\encoder.txt", c.file));
    }
    XString program(L"untouched");
    XString ext = ReadEncoderInfo(name.c_str(), &program);
    EXPECT_STREQ(c.extension, ext.GetText());
    EXPECT_STREQ(c.program, program.GetText());
    // The out text is optional, and leaving it out must not change the extension.
    EXPECT_STREQ(c.extension, ReadEncoderInfo(name.c_str(), nullptr).GetText());
  }
}

TEST_F(CodecDiscoveryTest, SettingsKeyAndDllPath) {
  // The suffix is shared state that outlives this test, so it is saved here and put back below.
  // The checks in between are EXPECTs, which do not return early and skip the restoring.
  XString saved = SettingsKeySuffix();
  // An empty suffix must add no trailing backslash to the key.
  SetSettingsKeySuffix(L"");
  EXPECT_EQ(trvtest::ProductSubkey(L"WkvCodec\\Cordanne"), CodecSettingsKey(L"Cordanne").GetText());
  SetSettingsKeySuffix(L"Second");
  EXPECT_EQ(trvtest::ProductSubkey(L"WkvCodec\\Cordanne\\Second"),
            CodecSettingsKey(L"Cordanne").GetText());
  EXPECT_EQ(trvtest::ProductSubkey(L"WkvCodec\\My profile \"Tandrel\"\\Second"),
            CodecSettingsKey(L"My profile \"Tandrel\"").GetText());
  SetSettingsKeySuffix(saved);
  EXPECT_EQ(prog + L"encoder\\Cordanne.dll", std::wstring(EncoderDllPath(L"Cordanne").GetText()));
}

namespace {
std::vector<std::wstring> Texts(const XStringList& list) {
  std::vector<std::wstring> out;
  for (int64_t i = 0; i < list.GetCount(); ++i) out.push_back(list[i]->GetText());
  return out;
}
}  // namespace

TEST_F(CodecDiscoveryTest, DecoderListFromDecodersBin) {
  // Pairs two by two: the empty line shifts the rest, the last name has no
  // extension line, ";;" gives an empty extension.
  ASSERT_TRUE(WriteBytes(prog + L"decoders.bin",
                         Utf16File(L"Matroska\r\n.mkv;.mka\r\nAVI\r.avi\nMatroska\r\n.webm;;.mkx\r\n\r\n"
                                   L"Shifted\r\n.xyz\r\nLast\r\nDangling")));
  XStringList ext, filters;
  // Both lists start with an entry to show that loading empties them first.
  ext.Add(L"old");
  filters.Add(L"old");
  LoadDecoderList(true, &ext, &filters);
  // After the empty line the pairs are ("", "Shifted"), (".xyz", "Last") and "Dangling" alone. The
  // pair with the empty name and the unpaired name add nothing, while "Last" is taken as an
  // extension although it has no dot.
  std::vector<std::wstring> expectedExt = {L".mkv", L".mka", L".avi", L".webm", L"", L".mkx", L"Last"};
  EXPECT_EQ(expectedExt, Texts(ext));

  std::vector<std::wstring> f = Texts(filters);
  ASSERT_EQ(4u, f.size());
  EXPECT_EQ(L"All Video Files\r*.mkv;*.mka;*.avi;*.webm;*;*.mkx;*Last", f[0]);
  EXPECT_EQ(L".xyz  (*Last)\r*Last", f[1]);
  EXPECT_EQ(L"AVI  (*.avi)\r*.avi", f[2]);
  // One entry for both "Matroska" pairs; within it the order is the sort's.
  const std::wstring& m = f[3];
  ASSERT_EQ(0u, m.find(L"Matroska  ("));
  size_t cr = m.find(L'\r');
  ASSERT_NE(std::wstring::npos, cr);
  // The prefix "Matroska  (" is 11 characters long and the closing bracket sits at cr - 1, so the
  // text between them has cr - 12 characters.
  std::wstring shown = m.substr(11, cr - 12), patterns = m.substr(cr + 1);
  EXPECT_EQ(L')', m[cr - 1]);
  std::multiset<std::wstring> shownSet, patternSet;
  // Running while p <= size lets an empty last piece be counted too. After the final piece q
  // equals the size, so q + 2 ends the loop.
  for (size_t p = 0, q; p <= shown.size(); p = q + 2) {
    q = shown.find(L"; ", p);
    if (q == std::wstring::npos) q = shown.size();
    shownSet.insert(shown.substr(p, q - p));
  }
  for (size_t p = 0, q; p <= patterns.size(); p = q + 1) {
    q = patterns.find(L';', p);
    if (q == std::wstring::npos) q = patterns.size();
    patternSet.insert(patterns.substr(p, q - p));
  }
  // The bare "*" comes from the empty extension between the two semicolons. Multisets ignore the
  // order but would still show a pattern listed twice.
  std::multiset<std::wstring> expectedSet = {L"*.mkv", L"*.mka", L"*.webm", L"*", L"*.mkx"};
  EXPECT_EQ(expectedSet, shownSet);
  EXPECT_EQ(expectedSet, patternSet);

  XStringList noAll;
  LoadDecoderList(false, nullptr, &noAll);
  // The same three names as above, without the entry for all video files.
  EXPECT_EQ(3, noAll.GetCount());
}

TEST_F(CodecDiscoveryTest, NamesDifferingInCaseGiveTwoFilters) {
  ASSERT_TRUE(WriteBytes(prog + L"decoders.bin", Utf16File(L"Beta\r\n.b1\r\nbeta\r\n.b2\r\n")));
  XStringList filters;
  LoadDecoderList(false, nullptr, &filters);
  std::vector<std::wstring> f = Texts(filters);
  // Sorted here so that the test does not depend on the order of the two names; by character code
  // "Beta" comes before "beta".
  std::sort(f.begin(), f.end());
  std::vector<std::wstring> expected = {L"Beta  (*.b1)\r*.b1", L"beta  (*.b2)\r*.b2"};
  EXPECT_EQ(expected, f);
}

// Without the file the lists are still emptied, and the entry for all video files is still added
// when asked for, with no patterns after its CR.
TEST_F(CodecDiscoveryTest, MissingDecodersBin) {
  XStringList ext, filters, plain;
  ext.Add(L"old");
  plain.Add(L"old");
  LoadDecoderList(true, &ext, &filters);
  EXPECT_EQ(0, ext.GetCount());
  std::vector<std::wstring> expected = {L"All Video Files\r"};
  EXPECT_EQ(expected, Texts(filters));
  LoadDecoderList(false, nullptr, &plain);
  EXPECT_EQ(0, plain.GetCount());
}
