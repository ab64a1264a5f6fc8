// Splitting and quoting Windows command-line arguments.
#include "CommandLineTokens.h"

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

void AppendRepeated(XString& out, const wchar_t* unit, int count) {
  for (int i = 0; i < count; ++i) out += unit;
}

// A run of backslashes at s[i]: 2n backslashes and a quote give n
// backslashes and a quote that groups; 2n+1 give n and a literal quote;
// without a quote after them they stay as they are. Answers the position
// after what was taken.
int TakeBackslashes(const wchar_t* s, int n, int i, XString& value, bool& quoted) {
  int k = i;
  while (k < n && s[k] == L'\\') ++k;
  int slashes = k - i;
  if (k >= n || s[k] != L'"') {
    AppendRepeated(value, L"\\", slashes);
    return k;
  }
  AppendRepeated(value, L"\\", slashes / 2);
  if (slashes % 2) {
    value += L"\"";
  } else {
    quoted = !quoted;
  }
  return k + 1;
}

// One token from s[i], which is not blank; answers the position after it.
int TakeToken(const wchar_t* s, int n, int i, CommandToken& token) {
  token.start = i;
  bool quoted = false;
  while (i < n && (quoted || !IsBlank(s[i]))) {
    if (s[i] == L'\\') {
      i = TakeBackslashes(s, n, i, token.value, quoted);
    } else if (s[i] == L'"') {
      quoted = !quoted;
      ++i;
    } else {
      wchar_t one[2] = {s[i], 0};
      token.value += one;
      ++i;
    }
  }
  token.end = i;
  return i;
}

bool NeedsQuotes(const XString& value) {
  return value.IsEmpty() || value.FindChar(L',') != 0 || value.FindChar(L' ') != 0 ||
         value.FindChar(L'\t') != 0 || value.FindChar(L'"') != 0;
}

}  // namespace

std::vector<CommandToken> SplitCommandTokens(const XString& text) {
  std::vector<CommandToken> tokens;
  const wchar_t* s = text.GetText();
  const int n = text.GetLength();
  int i = 0;
  for (;;) {
    while (i < n && IsBlank(s[i])) ++i;
    if (i >= n) break;
    CommandToken token;
    i = TakeToken(s, n, i, token);
    tokens.push_back(token);
  }
  return tokens;
}

XString QuoteArgument(const XString& value) {
  if (!NeedsQuotes(value)) return value;
  XString out = L"\"";
  const wchar_t* s = value.GetText();
  const int n = value.GetLength();
  for (int i = 0; i < n; ++i) {
    int slashes = 0;
    while (i < n && s[i] == L'\\') {
      ++slashes;
      ++i;
    }
    if (i == n) {
      // Backslashes before the closing quote are doubled so they stay text.
      AppendRepeated(out, L"\\", slashes * 2);
      break;
    }
    if (s[i] == L'"') {
      AppendRepeated(out, L"\\", slashes * 2 + 1);
      out += L"\"";
    } else {
      AppendRepeated(out, L"\\", slashes);
      wchar_t one[2] = {s[i], 0};
      out += one;
    }
  }
  out += L"\"";
  return out;
}
