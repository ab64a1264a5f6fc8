// JSON: reading a real ffprobe document, the reader's leniencies, the
// accessors' defaults and the writer's layout.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <memory>
#include <string>

#include "Json.h"
#include "../common/TestSupport.h"
#include "XStringText.h"

namespace {

using JSON::AnyType;

std::unique_ptr<AnyType> Parse(const wchar_t* text) {
  return std::unique_ptr<AnyType>(JsonParseText(text));
}

using trvtest::W;

std::string A(const wchar_t* s) {
  XString x(s);
  return x.GetAnsi();
}

// The value written back out, the quickest way to state a whole tree.
std::wstring TextOf(const wchar_t* json) {
  auto v = Parse(json);
  return v ? W(v->ToText()) : L"<null>";
}

// ---- Reader ----

TEST(JsonReaderTest, ObjectWithArrayAndLiterals) {
  auto v = Parse(L"  { \"a\" : [1, -2.5, true, NULL] }  ");
  ASSERT_TRUE(v);
  ASSERT_EQ(v->Type(), JSON::kObject);
  JSON::Object* o = v->AsObject();
  ASSERT_EQ(o->GetCount(), 1);
  EXPECT_EQ(W(o->GetKeyAt(0)), L"a");
  JSON::Array* a = o->Get(L"a")->AsArray();
  ASSERT_NE(a, JSON::DefaultArray());
  ASSERT_EQ(a->GetCount(), 4);
  EXPECT_EQ(a->GetAt(0)->Type(), JSON::kNumber);
  EXPECT_EQ(a->GetAt(0)->AsNumber()->value, 1.0);
  EXPECT_EQ(a->GetAt(1)->AsNumber()->value, -2.5);
  ASSERT_EQ(a->GetAt(2)->Type(), JSON::kBoolean);
  EXPECT_EQ(static_cast<JSON::Boolean*>(a->GetAt(2))->value, 1);
  EXPECT_EQ(a->GetAt(3)->Type(), JSON::kNull);
  EXPECT_NE(a->GetAt(3), JSON::DefaultNull());  // a real element, not the default
}

struct ReadCase {
  const wchar_t* text;
  const wchar_t* written;  // ToText of the result, or "<null>" when the reader refuses
};

TEST(JsonReaderTest, LeniencyAndRefusalTable) {
  const ReadCase cases[] = {
      // Malformed: trailing commas, missing pieces, non-string keys.
      {L"{\"a\":1,}", L"<null>"},
      {L"[1,]", L"<null>"},
      {L"[1 2]", L"<null>"},
      {L"[", L"<null>"},
      {L"[1", L"<null>"},
      {L"{\"a\" 1}", L"<null>"},
      {L"{\"a\":", L"<null>"},
      {L"{1:2}", L"<null>"},
      {L"{\"a\":1 \"b\":2}", L"<null>"},
      {L".5", L"<null>"},
      {L"", L"<null>"},
      {L" \t\r\n", L"<null>"},
      {L"tru", L"<null>"},
      {L"x", L"<null>"},
      // Signs without digits give a Null value, not a refusal.
      {L"-", L"null"},
      {L"-x", L"null"},
      {L"+", L"null"},
      {L"[-]", L"[null]"},
      {L"+7", L"7"},
      {L"-0.5", L"-0.5"},
      {L"007", L"7"},
      {L"1.", L"1"},
      {L"1.25", L"1.25"},
      // No exponent part: 1e5 reads as 1, the rest is left unread.
      {L"1e5", L"1"},
      // Literals ignore case and match as prefixes.
      {L"TRUEx", L"true"},
      {L"False", L"false"},
      {L"nUlL", L"null"},
      // Only the first complete value counts.
      {L"1 2", L"1"},
      {L"{} trailing", L"{\n}"},
      // Every code from 1 to 32 is white space.
      {L"\x01\x1f[\x02" L"1\x0b]", L"[1]"},
      // Strings: an unclosed one runs to the end of the text.
      {L"\"abc", L"\"abc\""},
      {L"[\"abc", L"<null>"},
      // Escapes: \u with up to four hex digits, unknown letters dropped.
      {L"\"x\\u0041\\q\"", L"\"xA\""},
      {L"\"\\u41g\"", L"\"Ag\""},
      {L"\"\\U00e9\"", L"\"\x00e9\""},
      {L"\"a\\u0000b\"", L"\"ab\""},
      {L"\"a\\\"b\"", L"\"a\\\"b\""},
      {L"\"\\/\\b\\f\\n\\r\\t\\\\\"", L"\"/\\b\\f\\n\\r\\t\\\\\""},
      {L"\"end\\", L"\"end\""},
      // Duplicate keys are kept.
      {L"{\"k\":1,\"k\":2}", L"{\n    \"k\":1,\n    \"k\":2\n}"},
  };
  for (const ReadCase& c : cases) {
    EXPECT_EQ(TextOf(c.text), c.written) << "text: " << A(c.text);
  }
}

TEST(JsonReaderTest, SurrogatePairsJoinByThemselves) {
  auto v = Parse(L"\"\\ud83d\\ude00!\"");
  ASSERT_TRUE(v);
  const XString& s = v->AsString()->value;
  ASSERT_EQ(s.GetLength(), 3);
  EXPECT_EQ(s.GetAt(1), (wchar_t)0xD83D);
  EXPECT_EQ(s.GetAt(2), (wchar_t)0xDE00);
  EXPECT_EQ(s.GetAt(3), L'!');
}

TEST(JsonReaderTest, PositionIsLeftAfterTheValue) {
  const struct {
    const wchar_t* text;
    int start;
    int type;  // -1: refused
    int end;
  } cases[] = {
      {L"1e5", 1, JSON::kNumber, 2},
      {L"TRUEx", 1, JSON::kBoolean, 5},
      {L"  [1, 2]  x", 1, JSON::kArray, 9},
      {L"-x", 1, JSON::kNull, 2},  // stays after the sign
      {L"ab\"cd\"ef", 3, JSON::kString, 7},
      {L"\"open", 1, JSON::kString, 6},
      {L"{\"a\":{}}", 6, JSON::kObject, 8},
      {L"x", 1, -1, 0},
  };
  for (const auto& c : cases) {
    XString t(c.text);
    int pos = c.start;
    std::unique_ptr<AnyType> v(JsonParse(t, pos));
    if (c.type < 0) {
      EXPECT_FALSE(v) << A(c.text);
      continue;
    }
    ASSERT_TRUE(v) << A(c.text);
    EXPECT_EQ(v->Type(), c.type) << A(c.text);
    EXPECT_EQ(pos, c.end) << A(c.text);
  }
}

TEST(JsonReaderTest, MatchLiteralAndSkipWhitespace) {
  XString t(L"  nuLL");
  int pos = 1;
  JsonSkipWhitespace(t, pos);
  EXPECT_EQ(pos, 3);
  EXPECT_FALSE(JsonMatchLiteral(t, pos, L"nullx"));  // runs past the end
  EXPECT_EQ(pos, 3);
  EXPECT_TRUE(JsonMatchLiteral(t, pos, L"NULL"));
  EXPECT_EQ(pos, 7);
  EXPECT_FALSE(JsonMatchLiteral(t, pos, L"a"));
}

TEST(JsonReaderTest, DeepNestingIsRefusedNotFatal) {
  // Hostile text must not exhaust the stack; ffprobe nests a few levels.
  std::wstring ok(kJsonMaxDepth, L'[');
  ok += std::wstring(kJsonMaxDepth, L']');
  auto v = Parse(ok.c_str());
  ASSERT_TRUE(v);
  EXPECT_EQ(v->Type(), JSON::kArray);

  std::wstring over(kJsonMaxDepth + 1, L'[');
  over += std::wstring(kJsonMaxDepth + 1, L']');
  EXPECT_FALSE(Parse(over.c_str()));

  std::wstring huge(200000, L'[');
  EXPECT_FALSE(Parse(huge.c_str()));
  std::wstring objects;
  for (int i = 0; i < 100000; ++i) objects += L"{\"a\":";
  EXPECT_FALSE(Parse(objects.c_str()));
}

TEST(JsonReaderTest, HugeNumbersStayReadable) {
  // 400 nines overflow a double; what is written must still be JSON.
  std::wstring nines(400, L'9');
  auto v = Parse(nines.c_str());
  ASSERT_TRUE(v);
  EXPECT_EQ(W(v->ToText()), L"null");
}

// ---- Accessors and building ----

TEST(JsonAccessTest, MissingAndMistypedReadAsDefaults) {
  auto v = Parse(L"{\"n\":5,\"s\":\"text\",\"o\":{\"x\":1},\"a\":[1]}");
  ASSERT_TRUE(v);
  JSON::Object* o = v->AsObject();
  EXPECT_EQ(o->Get(L"missing"), JSON::DefaultNull());
  EXPECT_EQ(W(o->GetString(L"missing")), L"");
  EXPECT_EQ(W(o->GetString(L"n")), L"");  // a Number is no String
  EXPECT_EQ(W(o->GetString(L"s")), L"text");
  EXPECT_EQ(o->Get(L"n")->AsObject(), JSON::DefaultObject());
  EXPECT_EQ(o->Get(L"s")->AsNumber(), JSON::DefaultNumber());
  EXPECT_EQ(o->Get(L"o")->AsArray(), JSON::DefaultArray());
  EXPECT_EQ(o->Get(L"a")->AsString(), JSON::DefaultString());
  EXPECT_EQ(o->Get(L"n")->AsNumber()->value, 5.0);
  EXPECT_EQ(o->Get(L"a")->AsArray()->GetAt(1), JSON::DefaultNull());
  EXPECT_EQ(o->Get(L"a")->AsArray()->GetAt(-1), JSON::DefaultNull());
  EXPECT_EQ(o->GetValueAt(4), JSON::DefaultNull());
  EXPECT_EQ(o->GetValueAt(-1), JSON::DefaultNull());
  EXPECT_EQ(W(o->GetKeyAt(4)), L"");
  EXPECT_EQ(W(o->GetKeyAt(2)), L"o");
  // Chained reads through missing members end at the defaults, which stay empty.
  EXPECT_EQ(W(o->Get(L"x")->AsObject()->Get(L"y")->AsObject()->GetString(L"z")), L"");
  EXPECT_EQ(JSON::DefaultObject()->GetCount(), 0);
  EXPECT_EQ(JSON::DefaultArray()->GetCount(), 0);
  EXPECT_EQ(W(JSON::DefaultString()->value), L"");
  EXPECT_EQ(JSON::DefaultNumber()->value, 0.0);
  EXPECT_EQ(JSON::DefaultBoolean()->value, 0);
  EXPECT_EQ(JSON::DefaultNull()->Type(), JSON::kNull);
  // A failed parse reads as an empty object through the same path.
  std::unique_ptr<AnyType> failed(JsonParseText(L"{oops"));
  JSON::Object* root = failed ? failed->AsObject() : JSON::DefaultObject();
  EXPECT_EQ(W(root->Get(L"format")->AsObject()->GetString(L"duration")), L"");
}

TEST(JsonAccessTest, FindIsExactFirstWinsAndSetsCurrent) {
  JSON::Object o;
  o.Add(L"key", new JSON::Number(1));
  o.Add(L"key", new JSON::Number(2));
  o.Add(nullptr, new JSON::String(L"unnamed"));
  JSON::MemberSlot* slot = o.Find(L"key");
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot->value->AsNumber()->value, 1.0);
  EXPECT_EQ(o.members.current, slot);
  EXPECT_FALSE(o.Find(L"KEY"));  // keys are case-sensitive
  EXPECT_EQ(o.members.current, nullptr);
  EXPECT_FALSE(o.Find(nullptr));
  EXPECT_EQ(W(o.GetString(L"")), L"unnamed");  // a null key is the empty key
  EXPECT_EQ(o.GetValueAt(1)->AsNumber()->value, 2.0);
  EXPECT_EQ(o.members.current, o.members.GetAt(1));
}

TEST(JsonAccessTest, EmptySlotsReadAsNullNeverAsNullPointer) {
  // A member or element added without a value must not hand out null.
  JSON::Object o;
  o.Add(L"empty", nullptr);
  EXPECT_EQ(o.Get(L"empty"), JSON::DefaultNull());
  EXPECT_EQ(o.GetValueAt(0), JSON::DefaultNull());
  EXPECT_EQ(W(o.GetString(L"empty")), L"");
  JSON::Array a;
  a.Add(nullptr);
  a.Add(new JSON::Boolean(true));
  EXPECT_EQ(a.GetAt(0), JSON::DefaultNull());
  EXPECT_EQ(W(a.ToText()), L"[null, true]");
  EXPECT_EQ(W(o.ToText()), L"{\n    \"empty\":null\n}");
  JsonDeleteValue(o.members.GetAt(0));  // nothing to delete: harmless
  JSON::MemberSlot slot;
  slot.value = new JSON::String(L"x");
  JsonDeleteValue(&slot);
  EXPECT_EQ(slot.value, nullptr);
}

// ---- Writer ----

TEST(JsonWriterTest, StringEscapesTable) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"\t\"/\x1f", L"\"\\t\\\"/\\u001F\""},
      {L"back\\slash", L"\"back\\\\slash\""},
      {L"\b\f\n\r", L"\"\\b\\f\\n\\r\""},
      {L"\x01\x7f\x00e9\x20ac", L"\"\\u0001\x7f\x00e9\x20ac\""},
      {L"", L"\"\""},
  };
  for (const auto& c : cases) {
    JSON::String s(c.first);
    EXPECT_EQ(W(s.ToText()), c.second) << A(c.first);
  }
  EXPECT_EQ(W(JsonIndent(XString(L"a\nb\n"))), L"a\n    b\n    ");
}

TEST(JsonWriterTest, NumberTable) {
  const std::pair<double, const wchar_t*> cases[] = {
      {3.0, L"3"},
      {0.1, L"0.1"},
      {-2.5, L"-2.5"},
      {0.0, L"0"},
      {-0.0, L"0"},
      {123.4567891, L"123.4567891"},
      {1.0 / 3.0, L"0.3333333"},
      {-9007199254740993.0, L"-9007199254740992"},
      // Beyond the 64-bit range: every digit, no truncation garbage.
      {1e19, L"10000000000000000000"},
      {-1e19, L"-10000000000000000000"},
      // Large values with a fraction keep what the double holds.
      {123456789012.5, L"123456789012.5"},
      {1234567890123.25, L"1234567890123.25"},
  };
  for (const auto& c : cases) {
    JSON::Number n(c.first);
    EXPECT_EQ(W(n.ToText()), c.second) << c.first;
  }
  JSON::Number inf(HUGE_VAL);
  EXPECT_EQ(W(inf.ToText()), L"null");
  // Whole numbers beyond the 64-bit range come back with the same value.
  JSON::Number big(1e300);
  const XString text = big.ToText();
  EXPECT_EQ(text.GetLength(), 301);
  auto back = Parse(text.GetText());
  ASSERT_TRUE(back);
  EXPECT_NEAR(back->AsNumber()->value / 1e300, 1.0, 1e-12);
}

TEST(JsonWriterTest, OneLineOrOneElementPerLine) {
  std::wstring s193(193, L's'), s194(194, L's');
  const ReadCase cases[] = {
      {L"[]", L"[]"},
      {L"[0,1,2,3,4,5,6,7,8,9]", L"[0, 1, 2, 3, 4, 5, 6, 7, 8, 9]"},
      {L"[[1,2],[3],[]]", L"[[1, 2], [3], []]"},
      {L"[{\"k\":1}]", L"[\n    {\n        \"k\":1\n    }\n]"},
      {L"[1,{}]", L"[\n    1,\n    {\n    }\n]"},
      {L"[[{\"a\":[1]}]]", L"[\n    [\n        {\n            \"a\":[1]\n        }\n    ]\n]"},
      {L"{}", L"{\n}"},
      {L"{\"a\":1,\"b\":[true, false],\"c\":{\"d\":\"x\"}}",
       L"{\n    \"a\":1,\n    \"b\":[true, false],\n    \"c\":{\n        \"d\":\"x\"\n    }\n}"},
      {L"{\"q\\\"k\":null}", L"{\n    \"q\\\"k\":null\n}"},
  };
  for (const ReadCase& c : cases) {
    EXPECT_EQ(TextOf(c.text), c.written) << A(c.text);
  }
  // The limit: element texts plus four each must stay below 200 units.
  const std::wstring oneLine = L"[\"" + s193 + L"\"]";     // 195 + 4 = 199
  const std::wstring twoLines = L"[\"" + s194 + L"\"]";    // 196 + 4 = 200
  EXPECT_EQ(TextOf(oneLine.c_str()), oneLine);
  EXPECT_EQ(TextOf(twoLines.c_str()), L"[\n    \"" + s194 + L"\"\n]");
  // A string holding a line feed is escaped, so it does not force lines.
  EXPECT_EQ(TextOf(L"[\"a\\nb\"]"), L"[\"a\\nb\"]");
}

TEST(JsonWriterTest, WrittenTextReadsBackToTheSameTree) {
  const wchar_t* doc =
      L"{\"format\":{\"filename\":\"C:\\\\v\\\\a b.mp4\",\"nb_streams\":1,"
      L"\"tags\":{\"title\":\"T \\\"q\\\" \\u00e9\",\"empty\":\"\"},"
      L"\"list\":[1.5,-2,\"x\",[],{},null,true]}}";
  auto first = Parse(doc);
  ASSERT_TRUE(first);
  const XString text = first->ToText();
  auto second = Parse(text.GetText());
  ASSERT_TRUE(second);
  EXPECT_EQ(W(second->ToText()), W(text));
  EXPECT_EQ(W(second->AsObject()->Get(L"format")->AsObject()->Get(L"tags")->AsObject()->GetString(
                L"title")),
            L"T \"q\" \x00e9");
}

// ---- A real ffprobe document ----

// Runs a command line with its standard output on a pipe and returns the
// bytes written there; false when the program cannot be started.
bool CaptureStdout(const std::wstring& commandLine, std::string& out, DWORD& exitCode) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return false;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &sa, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW si = {sizeof si};
  si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  si.hStdInput = nul;
  si.hStdOutput = writeEnd;
  si.hStdError = nul;
  PROCESS_INFORMATION pi = {};
  std::wstring cmd = commandLine;
  const BOOL started = CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                      nullptr, nullptr, &si, &pi);
  CloseHandle(writeEnd);  // the pipe breaks when the child's copy closes
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  if (!started) {
    CloseHandle(readEnd);
    return false;
  }
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(readEnd, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
  CloseHandle(readEnd);
  WaitForSingleObject(pi.hProcess, 60000);
  exitCode = (DWORD)-1;
  GetExitCodeProcess(pi.hProcess, &exitCode);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

TEST(JsonFfprobeTest, FormatOfARealClipReadsThroughTheAccessors) {
  const std::wstring tools = trvtest::ToolsDir();
  ASSERT_FALSE(tools.empty()) << "TRV_TOOLS_DIR is not set";
  ASSERT_TRUE(trvtest::FileExists(tools + L"ffprobe.exe"));
  trvtest::ScratchDir dir(L"trvjson");
  const std::wstring clip = dir / L"tagged clip.mp4";
  // Quotes, a backslash, a slash and a non-ASCII letter exercise the escapes.
  const std::wstring title = L"Title \"q\" / back\\slash \x00e9";
  ASSERT_TRUE(trvtest::MakeClip(clip, 2.0,
                                L"-metadata \"title=Title \\\"q\\\" / back\\slash \x00e9\" "
                                L"-metadata artist=Morvane"));

  std::string bytes;
  DWORD exitCode = 0;
  const bool ran = CaptureStdout(L"\"" + tools + L"ffprobe.exe\" -hide_banner -of json -show_format \"" +
                                     clip + L"\"",
                                 bytes, exitCode);
  if (!ran && sizeof(void*) == 4) GTEST_SKIP() << "ffprobe.exe cannot be started from a 32-bit process";
  ASSERT_TRUE(ran);
  ASSERT_EQ(exitCode, 0u);
  ASSERT_FALSE(bytes.empty());

  // ffprobe writes UTF-8.
  const XString text = XString::FromMultiByte(bytes.c_str(), true);
  std::unique_ptr<AnyType> root(JsonParseText(text.GetText()));
  ASSERT_TRUE(root) << bytes;
  ASSERT_EQ(root->Type(), JSON::kObject);
  JSON::Object* format = root->AsObject()->Get(L"format")->AsObject();
  ASSERT_NE(format, JSON::DefaultObject()) << bytes;

  EXPECT_EQ(W(format->GetString(L"filename")), clip);
  XString duration = format->GetString(L"duration");
  EXPECT_NEAR(duration.ToDouble(), 2.0, 0.05) << duration.GetAnsi();
  EXPECT_EQ(format->Get(L"nb_streams")->Type(), JSON::kNumber);
  EXPECT_EQ(format->Get(L"nb_streams")->AsNumber()->value, 1.0);
  EXPECT_GT(XString(format->GetString(L"size")).ToInt(), 0);
  EXPECT_NE(W(format->GetString(L"format_name")).find(L"mp4"), std::wstring::npos);

  JSON::Object* tags = format->Get(L"tags")->AsObject();
  ASSERT_NE(tags, JSON::DefaultObject()) << bytes;
  EXPECT_EQ(W(tags->GetString(L"title")), title);
  EXPECT_EQ(W(tags->GetString(L"artist")), L"Morvane");
  EXPECT_EQ(W(tags->GetString(L"Title")), L"");  // keys are exact
  bool sawTitle = false;
  for (int64_t i = 0; i < tags->GetCount(); ++i) {
    if (W(tags->GetKeyAt(i)) == L"title") {
      sawTitle = true;
      EXPECT_EQ(W(tags->GetValueAt(i)->AsString()->value), title);
    }
  }
  EXPECT_TRUE(sawTitle);
  // Members ffprobe did not write were not asked for.
  EXPECT_EQ(root->AsObject()->Get(L"streams"), JSON::DefaultNull());
  EXPECT_EQ(root->AsObject()->Get(L"streams")->AsArray()->GetCount(), 0);

  // Written back out and read again, the document keeps its values.
  std::unique_ptr<AnyType> again(JsonParseText(root->ToText().GetText()));
  ASSERT_TRUE(again);
  EXPECT_EQ(W(again->ToText()), W(root->ToText()));
  EXPECT_EQ(W(again->AsObject()->Get(L"format")->AsObject()->Get(L"tags")->AsObject()->GetString(
                L"title")),
            title);
}

}  // namespace
