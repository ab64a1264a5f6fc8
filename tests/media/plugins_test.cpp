// Plug-in bindings against small plug-in libraries built with the tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "DspFixture.h"
#include "PluginBindings.h"
#include "TagSet.h"
#include "WideText.h"
#include "plugins/FixtureSupport.h"

using mediatest::CopyFixture;
using mediatest::FixturesDir;
using trvtest::DspFixturePath;
using trvtest::kDspFixtureNoAfter;
using mediatest::PluginLog;
using trvtest::ScratchDir;

// The byte layout plug-ins compiled elsewhere rely on.
static_assert(sizeof(TraceCtx) == 24, "TraceCtx");
static_assert(offsetof(DecoderInfo, index) == 0, "DecoderInfo::index");
// The 4-byte index and 20 reserved bytes come first, which puts the pointer at 24 without padding.
static_assert(offsetof(DecoderInfo, extension) == 24, "DecoderInfo::extension");
static_assert(sizeof(DecoderInfo) == 56, "DecoderInfo");
static_assert(offsetof(DspConversionBlock, text0) == 0, "text0");
static_assert(offsetof(DspConversionBlock, text1) == 8, "text1");
static_assert(offsetof(DspConversionBlock, text2) == 16, "text2");
static_assert(offsetof(DspConversionBlock, tagBlock) == 24, "tagBlock");
static_assert(offsetof(DspConversionBlock, tagBlockSize) == 32, "tagBlockSize");
// Four 8-byte pointers and two 4-byte numbers. These offsets hold only with 8-byte pointers, so a
// 32-bit build stops here.
static_assert(sizeof(DspConversionBlock) == 40, "DspConversionBlock");

namespace {

std::wstring Fixture(const wchar_t* name) { return FixturesDir() + name; }

// Asking for the handle adds no reference, so the check itself does not keep a library loaded. The
// full path tells apart copies with the same file name.
bool IsLoaded(const std::wstring& path) { return GetModuleHandleW(path.c_str()) != nullptr; }

// The order of the members matters: the log file lies in the scratch folder, so the folder is made
// first and removed last. Tests that expect destroy and detach lines have to release their binding
// before they read the log, which is why many keep it in an inner block.
class PluginBindingsTest : public ::testing::Test {
 protected:
  ScratchDir dir{L"trvplug"};
  PluginLog log{dir / L"calls.log"};
};

}  // namespace

TEST_F(PluginBindingsTest, NewBindingsAreEmptyAndLoadNullFails) {
  clTrEncoder enc;
  clTrDSP dsp;
  clTrDecoder dec;
  EXPECT_FALSE(enc.Load(nullptr));
  EXPECT_FALSE(dsp.Load(nullptr));
  EXPECT_FALSE(dec.Load(nullptr));
  EXPECT_EQ(nullptr, enc.module);
  EXPECT_FALSE(enc.ENC_Create || enc.ENC_Destroy || enc.ENC_ShowConfigBit || enc.ENC_RemoveConfigBit);
  EXPECT_FALSE(dsp.DSP_Create || dsp.DSP_Destroy || dsp.DSP_ShowConfigBit || dsp.DSP_RemoveConfigBit ||
               dsp.DSP_BeginConversion || dsp.DSP_AfterConversion);
  EXPECT_FALSE(dec.Create || dec.Destroy || dec.Get || dec.Set || dec.Open || dec.Close ||
               dec.DecodeBlock || dec.SetPosition || dec.DeleteATag);
  EXPECT_EQ(nullptr, enc.instance);
  EXPECT_STREQ(L"", dec.BoundExtension());
  // A file that is not there leaves no module, unlike a DLL that loads but lacks an export.
  EXPECT_FALSE(enc.Load(Fixture(L"no_such_plugin.dll").c_str()));
  EXPECT_EQ(nullptr, enc.module);
}

// One row per DLL: which binding, whether it binds, and whether the library
// stays loaded until the binding is released.
struct BindCase {
  std::wstring dll;  // its path
  int kind;  // 0 encoder, 1 effect, 2 decoder
  bool binds;
};

TEST_F(PluginBindingsTest, AllExportsOfTheKindAreNeeded) {
  // The last two rows give a binding a working plug-in of another kind, which has to fail as well.
  const BindCase cases[] = {
      {Fixture(L"enc_full.dll"), 0, true}, {Fixture(L"enc_noremove.dll"), 0, false},
      {DspFixturePath(), 1, true},         {DspFixturePath(kDspFixtureNoAfter), 1, false},
      {Fixture(L"dec_one.dll"), 2, true},  {Fixture(L"dec_nodeletetag.dll"), 2, false},
      {DspFixturePath(), 0, false},        {Fixture(L"enc_full.dll"), 2, false},
  };
  for (const BindCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << trvtest::Narrow(c.dll));
    const std::wstring& path = c.dll;
    // A library left loaded by an earlier row would make the load checks below meaningless.
    ASSERT_FALSE(IsLoaded(path));
    {
      // The binding is deleted through XDLL, so that type needs a virtual destructor for the
      // kind's own cleanup to run.
      XDLL* binding = c.kind == 0 ? (XDLL*)new clTrEncoder() : c.kind == 1 ? (XDLL*)new clTrDSP()
                                                                            : (XDLL*)new clTrDecoder();
      EXPECT_EQ(c.binds, binding->Load(path.c_str()));
      EXPECT_EQ(c.binds, binding->ok);
      // A DLL that lacks an export stays loaded until its binding releases it.
      EXPECT_NE(nullptr, binding->module);
      EXPECT_TRUE(IsLoaded(path));
      delete binding;
    }
    EXPECT_FALSE(IsLoaded(path));
  }
}

TEST_F(PluginBindingsTest, MissingExportKeepsTheOthers) {
  clTrEncoder enc;
  EXPECT_FALSE(enc.Load(Fixture(L"enc_noremove.dll").c_str()));
  // The exports that were found stay set after a failure, so callers must go by the result of Load
  // or by ok, not by a single pointer.
  EXPECT_TRUE(enc.ENC_Create && enc.ENC_Destroy && enc.ENC_ShowConfigBit);
  EXPECT_EQ(nullptr, enc.ENC_RemoveConfigBit);
}

TEST_F(PluginBindingsTest, LoadOnABoundBindingChangesNothing) {
  clTrEncoder enc;
  // The first DLL fails on purpose. enc_full.dll binds when loaded by itself, so a false answer
  // from the second Load shows that it did nothing.
  ASSERT_FALSE(enc.Load(Fixture(L"enc_noremove.dll").c_str()));
  HMODULE first = enc.module;
  // The old result comes back and the other DLL is never loaded.
  EXPECT_FALSE(enc.Load(Fixture(L"enc_full.dll").c_str()));
  EXPECT_EQ(first, enc.module);
  EXPECT_FALSE(IsLoaded(Fixture(L"enc_full.dll")));
}

TEST_F(PluginBindingsTest, EncoderCallsInTheHostsOrder) {
  {
    clTrEncoder enc;
    ASSERT_TRUE(enc.Load(Fixture(L"enc_full.dll").c_str()));
    TraceCtx ctx = {};
    // The handle goes into the binding's own field, because that is where the destructor finds the
    // instance to destroy.
    enc.instance = enc.ENC_Create(&ctx);
    ASSERT_NE(nullptr, enc.instance);
    enc.ENC_ShowConfigBit(enc.instance, nullptr, 21, 52, L"-cli_cmd=\"-c copy\"");
    EXPECT_STREQ(L"-cli_cmd=\"-c copy\" -peeked", enc.RemoveConfigBit(ENC_PEEK_SETTINGS).GetText());
    EXPECT_STREQ(L"-cli_cmd=\"-c copy\" -closed", enc.RemoveConfigBit(nullptr).GetText());
  }
  // The destructor destroys the instance before the library goes.
  std::vector<std::string> expected = {"enc_full:create zero-ctx", "enc_full:show 21 52 -cli_cmd=\"-c copy\"",
                                       "enc_full:remove peek",     "enc_full:remove close",
                                       "enc_full:destroy",         "enc_full:detach"};
  // The whole list is compared, so an extra call or a changed order fails too.
  EXPECT_EQ(expected, log.Lines());
}

TEST_F(PluginBindingsTest, NullSettingsReadAsEmpty) {
  clTrEncoder enc;
  ASSERT_TRUE(enc.Load(Fixture(L"enc_full.dll").c_str()));
  TraceCtx ctx = {};
  enc.instance = enc.ENC_Create(&ctx);
  enc.ENC_ShowConfigBit(enc.instance, nullptr, 0, 0, L"-null");
  // The fixture answers null for the settings "-null"; the wrapper turns that into an empty text
  // whose size is 1, not 0.
  XString s = enc.RemoveConfigBit(ENC_PEEK_SETTINGS);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(1, s.size);
}

TEST_F(PluginBindingsTest, FailedCreateIsNeverDestroyed) {
  {
    clTrEncoder enc;
    ASSERT_TRUE(enc.Load(Fixture(L"enc_nocreate.dll").c_str()));
    TraceCtx ctx = {};
    enc.instance = enc.ENC_Create(&ctx);
    EXPECT_EQ(nullptr, enc.instance);
  }
  // The fixture would log even a destroy call with null, so the missing line shows that no such
  // call was made.
  std::vector<std::string> expected = {"enc_nocreate:create zero-ctx", "enc_nocreate:detach"};
  EXPECT_EQ(expected, log.Lines());
}

TEST_F(PluginBindingsTest, DecoderBindUnloadAndBoundExtension) {
  clTrDecoder dec;
  std::wstring path = Fixture(L"dec_one.dll");
  ASSERT_TRUE(dec.Bind(path.c_str(), L".trva"));
  EXPECT_STREQ(L".trva", dec.BoundExtension());
  EXPECT_STREQ(path.c_str(), dec.dllPath.GetText());
  TraceCtx ctx = {};
  ASSERT_TRUE(dec.CreateInstance(&ctx));
  void* first = dec.instance;
  ASSERT_TRUE(dec.CreateInstance(&ctx));  // the old instance is destroyed first
  // The new address is not compared with the old one, since the allocator may hand out the same
  // memory again.
  EXPECT_NE(nullptr, dec.instance);
  (void)first;

  // A caller's own release leaves the remembered text behind; it reads as "".
  dec.Destroy(dec.instance);
  // After a release by hand both fields have to be cleared, or the binding would later destroy the
  // instance and free the library a second time.
  dec.instance = nullptr;
  FreeLibrary(dec.module);
  dec.module = nullptr;
  dec.Load(nullptr);
  EXPECT_STREQ(L"", dec.BoundExtension());

  ASSERT_TRUE(dec.Bind(path.c_str(), L".trvb"));
  dec.CreateInstance(&ctx);
  dec.Unload();
  EXPECT_EQ(nullptr, dec.module);
  EXPECT_EQ(nullptr, dec.instance);
  EXPECT_TRUE(dec.dllPath.IsEmpty());
  EXPECT_STREQ(L"", dec.BoundExtension());
  EXPECT_FALSE(IsLoaded(path));
  // There is no dec_one:get line: Bind takes the extension from its caller and does not ask the
  // plug-in. The destroy between the first two creates comes from the second CreateInstance.
  std::vector<std::string> expected = {"dec_one:create", "dec_one:destroy", "dec_one:create",
                                       "dec_one:destroy", "dec_one:detach", "dec_one:create",
                                       "dec_one:destroy", "dec_one:detach"};
  EXPECT_EQ(expected, log.Lines());

  // A failed bind leaves nothing remembered.
  EXPECT_FALSE(dec.Bind(Fixture(L"dec_nodeletetag.dll").c_str(), L".trva"));
  EXPECT_STREQ(L"", dec.BoundExtension());
  EXPECT_TRUE(dec.dllPath.IsEmpty());
}

// The tag pass of an "ID Tag Processing" effect as the conversion makes it.
struct EffectCase {
  const wchar_t* settings;
  bool replaced;
};

TEST_F(PluginBindingsTest, EffectReplacesTheTagBlockOnlyWhenItSaysSo) {
  const EffectCase cases[] = {
      {L"-mode=replace", true},
      {L"-mode=size0", false},
      {L"-mode=zero", false},
  };
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.replaced ? "replace" : "keep"));
    // Each row loads the library anew, so the log is emptied to let the line count below stand for
    // one row.
    log.Clear();
    XTagSet tags;
    tags.Add(L"title", L"Original");
    tags.Add(L"artist", L"Someone");
    tags.Add(L"album", L"Something");
    {
      clTrDSP dsp;
      ASSERT_TRUE(dsp.Load(DspFixturePath().c_str()));
      TraceCtx ctx = {};
      dsp.instance = dsp.DSP_Create(&ctx);
      ASSERT_NE(nullptr, dsp.instance);
      XByteBuffer mine;
      tags.Serialise(mine);
      static const wchar_t kEmpty[] = L"";
      // The block points into mine, which therefore has to outlive the call. The three texts are
      // given as empty strings, not as null.
      DspConversionBlock block = {kEmpty, kEmpty, kEmpty, mine.GetData(), (uint32_t)mine.GetSize(), 0};
      int result = dsp.DSP_BeginConversion(dsp.instance, &block, c.settings);
      // All three conditions are needed before the tags are cleared: a plug-in may answer 1 with a
      // pointer but size 0, and the original tags would then be lost.
      if (result != 0 && block.tagBlock && block.tagBlockSize) {
        tags.Clear();
        // The new block is the plug-in's memory, so it is read while dsp is still alive.
        tags.Deserialise(block.tagBlock, block.tagBlockSize);
      }
    }
    if (c.replaced) {
      ASSERT_EQ(2, tags.GetCount());
      EXPECT_STREQ(L"Replaced", tags.GetValue(L"title").GetText());
      // The host's block held title, artist and album, hence 3.
      EXPECT_STREQ(L"3", tags.GetValue(L"count").GetText());  // it read the host's block
    } else {
      ASSERT_EQ(3, tags.GetCount());
      EXPECT_STREQ(L"Original", tags.GetValue(L"title").GetText());
    }
    std::vector<std::string> lines = log.Lines();
    // The checked places pin the order around the conversion: create before it, then destroy, then
    // unload.
    ASSERT_EQ(5u, lines.size());
    EXPECT_EQ("dsp_fixture:create", lines[1]);
    EXPECT_EQ("dsp_fixture:destroy", lines[3]);
    EXPECT_EQ("dsp_fixture:detach", lines[4]);
  }
}

TEST_F(PluginBindingsTest, EffectSettingsPageRoundTrip) {
  clTrDSP dsp;
  ASSERT_TRUE(dsp.Load(DspFixturePath().c_str()));
  TraceCtx ctx = {};
  dsp.instance = dsp.DSP_Create(&ctx);
  dsp.DSP_ShowConfigBit(dsp.instance, nullptr, 10, 20, L"-a=1");
  EXPECT_STREQ(L"-a=1 -edited", dsp.RemoveConfigBit(nullptr).GetText());
  // An explicit release stands in for the inner block of other tests, so that the destroy and
  // detach lines are in the log below.
  dsp.Release();
  EXPECT_EQ(nullptr, dsp.module);
  // The function pointers have to go with the library, as they would point into unloaded code.
  EXPECT_EQ(nullptr, dsp.DSP_Create);
  std::vector<std::string> expected = {"dsp_fixture:attach",          "dsp_fixture:create",
                                       "dsp_fixture:show 10 20 -a=1", "dsp_fixture:remove -a=1 -edited",
                                       "dsp_fixture:destroy",         "dsp_fixture:detach"};
  EXPECT_EQ(expected, log.Lines());
}

// A plug-in's own dependencies are looked for beside it and in the system's
// folders, never in the current folder or along PATH.
TEST_F(PluginBindingsTest, PluginDependenciesComeOnlyFromTheirOwnFolder) {
  EXPECT_TRUE(PluginSearchRestricted());

  std::wstring beside = dir / L"beside\\enc_withdep.dll";
  ASSERT_TRUE(CopyFixture(L"enc_withdep.dll", beside));
  ASSERT_TRUE(CopyFixture(L"trvdep.dll", dir / L"beside\\trvdep.dll"));
  {
    // The block ends before the next part so that this copy of trvdep.dll is unloaded; the loader
    // would otherwise meet a later import of that name with it.
    clTrEncoder enc;
    EXPECT_TRUE(enc.Load(beside.c_str()));
    TraceCtx ctx = {};
    enc.instance = enc.ENC_Create(&ctx);
    // ENC_Create calls into trvdep.dll, so an instance shows that the dependency was found and
    // works.
    EXPECT_NE(nullptr, enc.instance);
  }

  // This copy has no trvdep.dll beside it; the only one left to find is in the planted folder.
  std::wstring alone = dir / L"alone\\enc_withdep.dll";
  std::wstring planted = dir / L"planted\\";
  ASSERT_TRUE(CopyFixture(L"enc_withdep.dll", alone));
  ASSERT_TRUE(CopyFixture(L"trvdep.dll", planted + L"trvdep.dll"));

  wchar_t oldDir[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, oldDir);
  std::vector<wchar_t> oldPath(32768);
  DWORD pathLen = GetEnvironmentVariableW(L"PATH", oldPath.data(), 32768);
  std::wstring newPath = planted + L";" + std::wstring(oldPath.data(), pathLen);
  // The current folder and PATH belong to the whole process. Until both are put back the checks
  // are EXPECT, because a failed ASSERT would leave the test at once and the changes would reach
  // later tests.
  SetCurrentDirectoryW(planted.c_str());
  SetEnvironmentVariableW(L"PATH", newPath.c_str());

  // The plain default search would have taken the planted library.
  HMODULE plain = LoadLibraryW(alone.c_str());
  bool plainLoaded = plain != nullptr;
  if (plain) FreeLibrary(plain);
  // The planted library has to be gone again before the restricted loads, or they could succeed
  // with the copy already in memory and not by a search.
  EXPECT_FALSE(IsLoaded(planted + L"trvdep.dll"));

  {
    clTrEncoder enc;
    EXPECT_FALSE(enc.Load(alone.c_str()));
    EXPECT_EQ(nullptr, enc.module);
  }
  // The loading function is tried directly too, so the refusal is not just the work of the
  // binding.
  HMODULE direct = LoadPluginLibrary(alone.c_str());
  EXPECT_EQ(nullptr, direct);
  if (direct) FreeLibrary(direct);

  SetCurrentDirectoryW(oldDir);
  // A length of 0 is taken as no PATH at all, and setting null removes the variable again.
  SetEnvironmentVariableW(L"PATH", pathLen ? oldPath.data() : nullptr);
  // This is the counter-check: had the plain load failed as well, the refusals above could come
  // from a bad fixture and would prove nothing about the search.
  EXPECT_TRUE(plainLoaded) << "the default search did not reach the planted library";
}

TEST_F(PluginBindingsTest, RelativePluginPathIsMadeAbsolute) {
  ASSERT_TRUE(CopyFixture(L"enc_full.dll", dir / L"rel\\enc_full.dll"));
  wchar_t oldDir[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, oldDir);
  SetCurrentDirectoryW(dir.Path().c_str());
  HMODULE m = LoadPluginLibrary(L"rel\\enc_full.dll");
  // The folder is put back before the ASSERT, which would leave the test on failure.
  SetCurrentDirectoryW(oldDir);
  ASSERT_NE(nullptr, m);
  wchar_t name[MAX_PATH];
  GetModuleFileNameW(m, name, MAX_PATH);
  // Case is ignored, since Windows may report the same path in another spelling.
  EXPECT_EQ(0, lstrcmpiW((dir / L"rel\\enc_full.dll").c_str(), name));
  FreeLibrary(m);
}

// A file that is not a usable library (damaged, cut short, not one at all)
// fails to bind without the system's error box, and the thread's own error
// mode is what it was before.
TEST_F(PluginBindingsTest, DamagedLibraryFailsQuietlyAndKeepsTheErrorMode) {
  std::string good = trvtest::ReadBytes(Fixture(L"enc_full.dll"));
  // Makes sure that the 1024 bytes kept below really are a cut library and not a whole one.
  ASSERT_GT(good.size(), 4096u);
  std::string headerOnly = good.substr(0, 1024);
  std::string wrongMagic = good;
  // A library file starts with MZ; this one starts with ZZ and is otherwise intact.
  wrongMagic[0] = 'Z';
  struct {
    const wchar_t* name;
    std::string bytes;
  } cases[] = {
      {L"empty.dll", std::string()},
      {L"text.dll", std::string("not a library\r\n")},
      {L"cut.dll", headerOnly},
      {L"magic.dll", wrongMagic},
  };
  // With mode 0 alone, code that simply reset the mode to 0 would pass; the second value shows
  // that the earlier mode is really restored.
  for (const DWORD mode : {DWORD(0), DWORD(SEM_NOGPFAULTERRORBOX)}) {
    ASSERT_TRUE(SetThreadErrorMode(mode, nullptr));
    for (const auto& c : cases) {
      // Copying each wide character into a char is enough here because the names are plain ASCII.
      SCOPED_TRACE(testing::Message() << mode << " " << std::string(c.name, c.name + wcslen(c.name)));
      std::wstring path = dir / c.name;
      ASSERT_TRUE(trvtest::WriteBytes(path, c.bytes));
      EXPECT_EQ(nullptr, LoadPluginLibrary(path.c_str()));
      EXPECT_EQ(mode, GetThreadErrorMode());
      clTrDecoder dec;
      EXPECT_FALSE(dec.Bind(path.c_str(), L".x"));
      EXPECT_EQ(nullptr, dec.module);
      EXPECT_EQ(mode, GetThreadErrorMode());
    }
  }
  // Later code on this thread would inherit the last mode of the loop, and the check after the
  // good load expects 0.
  SetThreadErrorMode(0, nullptr);

  // While a good library loads, the loader runs without error boxes; the
  // library's dependency sees the mode on the loading thread.
  std::wstring beside = dir / L"quiet\\enc_withdep.dll";
  // The dependency logs only when it is newly attached, so it has to come in with this load.
  ASSERT_TRUE(CopyFixture(L"enc_withdep.dll", beside));
  ASSERT_TRUE(CopyFixture(L"trvdep.dll", dir / L"quiet\\trvdep.dll"));
  {
    clTrEncoder enc;
    EXPECT_TRUE(enc.Load(beside.c_str()));
  }
  EXPECT_EQ(0u, GetThreadErrorMode());
  char expected[64];
  // The thread's mode is 0 before the load, so the number logged is just the two flags set for
  // loading.
  snprintf(expected, sizeof expected, "trvdep:attach mode %lu",
           (unsigned long)(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX));
  std::vector<std::string> lines = log.Lines();
  // Only this one line is looked for, because the plug-in writes lines of its own to the same log.
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), std::string(expected)))
      << testing::PrintToString(lines);
}
