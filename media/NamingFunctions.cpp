// The function tokens of the naming template language.
#include "Naming.h"
#include "Paths.h"

// Runs one function of the template language on its argument text and returns the text that
// replaces it. A function is known by its index in this token table, which the Function enum
// repeats in the same order; the two must change together. RunNamingFunction peels arguments off
// the front with TakeNamingArgument, converts the numeric ones and hands the rest to a small
// helper. Helpers that count characters take their text by value and unescape it for the duration
// of the work. Tags, disc value and source folders come from the NamingContext, which is only
// read.
const wchar_t* const kNamingFunctionTokens[kNamingFunctionCount] = {
    L"[UPPER]",   L"[LOWER]",    L"[RIGHT]",      L"[GRAB]",          L"[TRIM]",
    L"[DEL]",     L"[SETLEN]",   L"[IFCOMP]",     L"[IF!COMP]",       L"[IFMULTI]",
    L"[IF!MULTI]", L"[IFEQUALS]", L"[IF!EQUALS]", L"[IF]",            L"[IFVALUE]",
    L"[TRIMFIRSTFOLDER]", L"[TRIMLASTFOLDER]", L"[MAXLENGTH]", L"[FRONTFOLDER]",
    L"[BACKFOLDER]", L"[REPLACE]", L"[WORD]",
};

namespace {

enum Function {
  kUpper, kLower, kRight, kGrab, kTrim, kDel, kSetLen, kIfComp, kIfNotComp, kIfMulti,
  kIfNotMulti, kIfEquals, kIfNotEquals, kIf, kIfValue, kTrimFirstFolder, kTrimLastFolder,
  kMaxLength, kFrontFolder, kBackFolder, kReplace, kWord,
};

inline wchar_t Fold(wchar_t c) {
  // Folds ASCII letters alone, so accented capitals differ from their small forms.
  if (c >= L'A' && c <= L'Z') return wchar_t(c + 32);
  // A "/" of the template matches the "-" that a tag's "/" was escaped to.
  if (c == L'/') return L'-';
  return c;
}

// Equality of a tag-derived text and a template text: ASCII case-insensitive,
// with "/" taken as the "-" it becomes in an escaped value.
bool SameNamingValue(const XString& a, const XString& b) {
  // size includes the terminating NUL, so the loop below stops at size - 1. Folding swaps one
  // character for one, which is why unequal sizes can be refused at once.
  if (a.size != b.size) return false;
  for (int i = 0; i < a.size - 1; ++i)
    if (Fold(a.text[i]) != Fold(b.text[i])) return false;
  return true;
}

// Texts whose characters are counted work on the unescaped form, so that no
// cut falls inside an escape; the result is escaped again.
struct Unescaped {
  // Refers to the caller's text and does not own it, so the text must outlive this object.
  XString& text;
  explicit Unescaped(XString& t) : text(t) { UnescapeNamingText(text); }
  ~Unescaped() { EscapeNamingText(text); }
};

XString Right(XString text, int n) {
  {
    // The inner block matters: u must be destroyed, and the text escaped again, before the return
    // takes its value. Without the block the caller would get the unescaped form. The helpers
    // below use the same pattern.
    Unescaped u(text);
    // A count of zero or less gives an empty text, and one at or beyond the length keeps the
    // whole: "Title" with 2 gives "le", with 9 "Title".
    if (n <= 0) text = L"";
    else if (n < text.GetLength()) text = text.Right(n);
  }
  return text;
}

XString Grab(XString text, int start, int end) {
  {
    Unescaped u(text);
    int len = text.GetLength();
    // Positions count from 1 and the end is included. An end of 0, below 0 or past the text means
    // up to its last character: "Author" with 2,0 gives "uthor".
    if (end <= 0 || end > len) end = len;
    if (start < 1 || start > len || end < start) text = L"";
    else text = text.Mid(start, end);
  }
  return text;
}

XString Del(XString text, int start, int end) {
  {
    Unescaped u(text);
    int len = text.GetLength();
    if (end <= 0 || end > len) end = len;
    // A start outside the text, or an end before it, deletes nothing, whereas Grab answers the
    // same range with an empty text.
    if (start >= 1 && start <= len && end >= start) text.Delete(start, end);
  }
  return text;
}

XString SetLen(XString text, int length, int front, int back) {
  {
    Unescaped u(text);
    int len = text.GetLength();
    if (len > length) {
      // A negative length leaves the text as it is instead of cutting it.
      if (length >= 0) text.SetLength(length);
    } else if (len < length) {
      // Padding is what a template (or a tag inside one) could make huge.
      int target = length < kNamingMaxSetLength ? length : kNamingMaxSetLength;
      // Codes are taken as their low 16 bits; a NUL is never put into a text.
      wchar_t frontChar = wchar_t(uint32_t(front) & 0xFFFF);
      wchar_t backChar = wchar_t(uint32_t(back) & 0xFFFF);
      // Needed because of the cap: a text already longer than the cap but shorter than the asked
      // length is neither padded nor cut.
      if (len < target) {
        // A front code other than 0 wins and the back code is then ignored. "7" with length 3 and
        // front code 48 becomes "007"; with both codes 0 it gets two spaces behind it.
        if (frontChar != 0) {
          XString pad;
          pad.SetLength(target - len, frontChar, true);
          text.Insert(pad.text, 1);
        } else {
          text.SetLength(target, backChar != 0 ? backChar : L' ', true);
        }
      }
    }
  }
  return text;
}

XString MaxLength(XString text, int n) {
  {
    Unescaped u(text);
    // Unlike SetLen this only shortens. Zero empties the text and a negative limit is ignored.
    if (n >= 0 && text.GetLength() > n) text.SetLength(n);
  }
  return text;
}

XString ReplaceAll(XString text, const XString& find, const XString& replacement) {
  {
    Unescaped u(text);
    text.Replace(find.text, replacement.text, true);
  }
  return text;
}

// Returns the text from its start through word n, not word n alone: "one two three" with 2 gives
// "one two". With fewer words than asked for, or n below 1, count never meets n before the spaces
// run out and the whole text comes back.
XString Word(const XString& text, int n) {
  int space = text.FindChar(L' ', 1);
  if (!space) return text;
  int count = 1;
  while (count != n) {
    // Skips a run of spaces so that it separates two words just once.
    int p = space;
    while (p <= text.GetLength() && text.text[p - 1] == L' ') ++p;
    ++count;
    space = text.FindChar(L' ', p);
    if (!space) return text;
  }
  XString r = text.Left(space - 1);
  // A separator left hanging at the cut is dropped: "One; Two" with 1 gives "One". The length test
  // covers a text starting with a space, whose first word is empty.
  if (r.GetLength() > 0 && r.text[r.GetLength() - 1] == L';') r.DropRight(1);
  int len = r.GetLength();
  // "<comma_>" has 8 characters, so as a suffix it starts at len - 7 counted from 1. "One<comma_>"
  // has length 11; the match at 4 leaves "One".
  if (len >= 8 && r.Find(L"<comma_>", len - 7, false) == len - 7) r.DropRight(8);
  return r;
}

XString TrimFirstFolder(XString path) {
  XStringList parts;  // last component first
  for (;;) {
    XString part;
    SplitLastComponent(part, path);
    if (part.IsEmpty()) break;
    parts.Add(part.text);
  }
  // Whatever the splitting could not take apart is kept as the last item, so that it is the one
  // left out below. "A\B\C" is listed as C, B, A and rebuilt as "B\C"; a single component gives an
  // empty text.
  if (!path.IsEmpty()) parts.Add(path.text);
  XString r;
  // The final item is the root or the first component: it is dropped.
  for (int64_t i = parts.GetCount() - 2; i >= 0; --i) {
    if (!r.IsEmpty()) r += L"\\";
    r += *parts.GetAt(i);
  }
  return r;
}

XString TrimLastFolder(XString path) {
  XString part;
  // Shortens path in place; the component split off is not needed.
  SplitLastComponent(part, path);
  return path;
}

bool Matches(const XString& name, const XString& value, const XTagSet* tags) {
  // The two texts are first compared as they stand, so equal arguments match even without tags.
  // Only then is the first one looked up as a tag name.
  if (name.CompareNoCase(value.text) == 0) return true;
  if (!tags) return false;
  const XTagEntry* entry = tags->Find(name.text);
  if (!entry) return false;
  // A tag that is there but empty holds one empty value.
  if (entry->value.IsEmpty()) return value.IsEmpty();
  XStringList values;
  // A tag can hold several values parted by "\r", and one equal value is enough: "Artist\rArtist2"
  // matches "artist2".
  SplitText(values, entry->value.text, L"\r");
  for (int64_t i = 0; i < values.GetCount(); ++i)
    if (SameNamingValue(*values.GetAt(i), value)) return true;
  return false;
}

int DiscTotal(const NamingContext& c) { return TrackNumberPart(c.discValue, true).ToInt32(); }

XString Folder(const NamingContext& c, int n, bool fromBack) {
  if (!c.folders) return XString();
  int64_t count = c.folders->GetCount();
  // n counts from 1 at either end: of three folders, 1 from the back is index 2. The 64-bit
  // arithmetic keeps extreme n from overflowing before the range test.
  int64_t index = fromBack ? count - n : int64_t(n) - 1;
  if (n < 1 || index < 0 || index >= count) return XString();
  return XString(*c.folders->GetAt(index));
}

}  // namespace

void TakeNamingArgument(XString& result, XString& args, bool whole) {
  int comma = whole ? 0 : args.FindChar(L',', 1);
  // Without a comma the rest goes into result and args becomes empty, so arguments missing at the
  // end read as empty. whole is for the last argument, which may contain commas.
  if (!comma) {
    result = args;
    args = L"";
    return;
  }
  XString rest = args.From(comma + 1);
  result = args.Left(comma - 1);
  args = rest;
}

bool IsNamingTrue(const XString& value) {
  // Any other non-empty text counts as true, "yes" and "1" alike.
  if (value.IsEmpty()) return false;
  return value.CompareNoCase(L"no") != 0 && value.CompareNoCase(L"false") != 0 &&
         value.CompareNoCase(L"0") != 0;
}

XString RunNamingFunction(int index, const XString& argumentText, const NamingContext& c) {
  // A working copy, because taking arguments consumes it.
  XString args(argumentText);
  XString a, b, d, e, text;
  switch (index) {
    case kUpper: return args.ToUpper();
    case kLower: return args.ToLower();
    case kRight:
      TakeNamingArgument(a, args, false);
      TakeNamingArgument(text, args, true);
      return Right(text, a.ToInt32());
    case kGrab:
    case kDel:
      TakeNamingArgument(a, args, false);
      TakeNamingArgument(b, args, false);
      TakeNamingArgument(text, args, true);
      return index == kGrab ? Grab(text, a.ToInt32(), b.ToInt32())
                            : Del(text, a.ToInt32(), b.ToInt32());
    case kTrim:
      args.TrimLeft();
      args.TrimRight();
      return args;
    case kSetLen:
      TakeNamingArgument(a, args, false);
      TakeNamingArgument(b, args, false);
      TakeNamingArgument(d, args, false);
      TakeNamingArgument(text, args, true);
      return SetLen(text, a.ToInt32(), b.ToInt32(), d.ToInt32());
    case kIfComp:
    case kIfNotComp: {
      // Without tags the file counts as no compilation, so [IF!COMP] then returns its text.
      bool comp = c.tags && IsNamingTrue(c.tags->GetValue(L"compilation"));
      return comp == (index == kIfComp) ? args : XString();
    }
    case kIfMulti: return DiscTotal(c) > 1 ? args : XString();
    case kIfNotMulti: return DiscTotal(c) < 2 ? args : XString();
    case kIfEquals:
    case kIfNotEquals: {
      TakeNamingArgument(a, args, false);
      TakeNamingArgument(b, args, false);
      TakeNamingArgument(text, args, true);
      text.Replace(L"_COMMA_", L",", false);
      bool match = Matches(a, b, c.tags);
      return match == (index == kIfEquals) ? text : XString();
    }
    case kIf: {
      XString op;
      TakeNamingArgument(a, args, false);
      TakeNamingArgument(op, args, false);
      TakeNamingArgument(b, args, false);
      TakeNamingArgument(d, args, false);
      TakeNamingArgument(e, args, true);
      // A plain comma would end the matching text early, so a template writes _COMMA_ there; it is
      // turned back only after the arguments have been parted.
      d.Replace(L"_COMMA_", L",", false);
      e.Replace(L"_COMMA_", L",", false);
      bool yes = false;
      // Lengths are those of the text as it will be written: an escape
      // counts as the one character it stands for.
      XString shown(a);
      UnescapeNamingText(shown);
      // Here the first argument is itself the value to compare; it is not looked up as a tag name,
      // as [IFEQUALS] does. An unknown condition leaves yes false and selects the last argument.
      if (op == L"=") yes = SameNamingValue(a, b);
      else if (op == L"len<") yes = shown.GetLength() < b.ToInt32();
      else if (op == L"len>") yes = shown.GetLength() > b.ToInt32();
      else if (op == L"len=") yes = shown.GetLength() == b.ToInt32();
      return yes ? d : e;
    }
    case kIfValue: {
      TakeNamingArgument(a, args, false);
      TakeNamingArgument(b, args, false);
      TakeNamingArgument(d, args, true);
      // The argument is a tag name without brackets. A missing tag and an empty one are treated
      // alike.
      bool set = c.tags && !c.tags->GetValue(a.text).IsEmpty();
      return set ? b : d;
    }
    case kTrimFirstFolder: return TrimFirstFolder(args);
    case kTrimLastFolder: return TrimLastFolder(args);
    case kMaxLength:
      TakeNamingArgument(a, args, false);
      TakeNamingArgument(text, args, true);
      return MaxLength(text, a.ToInt32());
    case kFrontFolder: return Folder(c, args.ToInt32(), false);
    case kBackFolder: return Folder(c, args.ToInt32(), true);
    case kReplace:
      TakeNamingArgument(a, args, false);
      TakeNamingArgument(b, args, false);
      TakeNamingArgument(text, args, true);
      return ReplaceAll(text, a, b);
    case kWord:
      // The text comes first here, so a plain comma inside it would end it and the remainder would
      // be read as the count.
      TakeNamingArgument(text, args, false);
      TakeNamingArgument(a, args, true);
      return Word(text, a.ToInt32());
    default: return XString();
  }
}
