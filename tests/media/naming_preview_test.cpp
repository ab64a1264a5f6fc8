// The naming template's colour mark-up and the test for tag use.
#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <vector>

#include "Naming.h"

namespace {

// A coloured run is a marker naming the colour, the text, then the black marker that returns to
// the normal colour. Label(L"Artist") is therefore
// "_RGB_-RGB-000-000-120Artist_RGB_-RGB-000-000-000". The tests compare these strings whole, so a
// change to the marker format has to be made here as well.
const std::wstring kBlue = L"_RGB_-RGB-000-000-120";
const std::wstring kGreen = L"_RGB_-RGB-000-120-000";
const std::wstring kBlack = L"_RGB_-RGB-000-000-000";

// Fields are blue. The closing black marker stays even when another label follows directly, so two
// adjacent fields give blue, text, black, blue, text, black, with no merging of the runs.
std::wstring Label(const std::wstring& s) { return kBlue + s + kBlack; }
// Function tokens are green. The opening token and its closing "[]" are two separate runs, and the
// arguments between them stay in the normal colour.
std::wstring Func(const std::wstring& s) { return kGreen + s + kBlack; }

// Copies the text into a std::wstring while the temporary preview object still exists, so callers
// compare by value and hold no pointer into it.
std::wstring Preview(const wchar_t* templ) {
  return NamingTemplatePreview(XString(templ)).text;
}

// Covers mixes of fields, functions and plain text. Lower-case function tokens come back in upper
// case, a field is replaced by its label, and "{_._}" leaves nothing behind: "D:\\Out{_._}[title]"
// shows "D:\\Out" and then the blue title label.
TEST(NamingPreview, ColourMarkupTable) {
  struct {
    const wchar_t* templ;
    std::wstring expected;
  } cases[] = {
      {L"[origpath]\\[origfilename]", Label(L"Source Path") + L"\\" + Label(L"Source Filename")},
      {L"[Artist]", Label(L"Artist")},
      {L"[upper]x[]", Func(L"[UPPER]") + L"x" + Func(L"[]")},
      {L"[origdrive]", Label(L"Source Drive:\\")},
      {L"[track_unpad][track_total_unpad]",
       Label(L"TrackNum Unpaddded") + Label(L"Track Total  Unpaddded")},
      {L"[time][day_of_week][k_bitrate][channels_subone]",
       Label(L"Now Time") + Label(L"Now Day of Week") + Label(L"Kbps") + Label(L"Channels -1")},
      {L"[author][show][network][synopsis]",
       Label(L"Author") + Label(L"Show") + Label(L"Network") + Label(L"Synopsis")},
      {L"[tag]x[] [tags]y,z[]",
       Func(L"[TAG]") + L"x" + Func(L"[]") + L" " + Func(L"[TAGS]") + L"y,z" + Func(L"[]")},
      {L"[if!equals]a,b,c[]", Func(L"[IF!EQUALS]") + L"a,b,c" + Func(L"[]")},
      // Not a previewed token: shown as written, in the normal colour.
      {L"[DEL]1,2,x[foo]plain", L"[DEL]1,2,x[foo]plain" },
      {L"D:\\Out{_._}[title]", L"D:\\Out" + Label(L"Title")},
      {L"", L""},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the printed template tells which row
  // failed.
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, Preview(c.templ)) << testing::PrintToString(std::wstring(c.templ));
  }
}

// The tokens stand alone, without arguments or a closing "[]", so colouring must not depend on the
// function being complete.
TEST(NamingPreview, EveryFunctionTokenButDelIsGreen) {
  const wchar_t* tokens[] = {L"[IFVALUE]", L"[IFEQUALS]", L"[IF!EQUALS]", L"[TAG]", L"[TAGS]",
                             L"[IF]", L"[UPPER]", L"[LOWER]", L"[RIGHT]", L"[GRAB]", L"[TRIM]",
                             L"[SETLEN]", L"[IFCOMP]", L"[IF!COMP]", L"[IFMULTI]", L"[IF!MULTI]",
                             L"[TRIMFIRSTFOLDER]", L"[TRIMLASTFOLDER]", L"[MAXLENGTH]",
                             L"[FRONTFOLDER]", L"[BACKFOLDER]", L"[REPLACE]", L"[WORD]"};
  for (const wchar_t* t : tokens) {
    // Feeding the lower-case form checks two things at once: the match ignores letter case, and
    // the preview shows the upper-case spelling. "[trim]" goes in and a green "[TRIM]" comes out.
    // Brackets, "!" and the like pass through towlower unchanged.
    std::wstring lower = t;
    for (auto& ch : lower) ch = towlower(ch);
    EXPECT_EQ(Func(t), Preview(lower.c_str())) << testing::PrintToString(std::wstring(t));
  }
  // The exception keeps its lower case too, which shows it is left untouched and not merely
  // uncoloured.
  EXPECT_EQ(L"[del]", Preview(L"[del]"));
}

// Several tokens begin alike, such as "[length]" and "[length_mmss]" or "[encoder]" and
// "[encoder+]", so a match has to include the closing bracket. Labels can't be derived from the
// token either: "[track]" shows "TrackNum".
TEST(NamingPreview, EveryFieldTokenHasItsLabel) {
  const std::vector<std::pair<const wchar_t*, const wchar_t*>> labels = {
      {L"[extension]", L"Encoder Extension"}, {L"[album artist]", L"Album Artist"},
      {L"[album]", L"Album"}, {L"[composer]", L"Composer"}, {L"[conductor]", L"Conductor"},
      {L"[genre]", L"Genre"}, {L"[year]", L"Year"}, {L"[track]", L"TrackNum"},
      {L"[track_total]", L"Track Total"}, {L"[disc]", L"Disc"}, {L"[disc_total]", L"Disc Total"},
      {L"[band]", L"Band"}, {L"[rating]", L"Rating"}, {L"[tempo]", L"Tempo"},
      {L"[label]", L"Label"}, {L"[isrc]", L"ISRC"}, {L"[upc]", L"UPC"},
      {L"[compilation]", L"Compilation"}, {L"[mood]", L"Mood"}, {L"[style]", L"Style"},
      {L"[copyright]", L"Copyright"}, {L"[subtitle]", L"Subtitle"}, {L"[unique]", L"Unique"},
      {L"[discunique]", L"Disc Unique"}, {L"[length]", L"Length"},
      {L"[length_mmss]", L"Length mm:ss"}, {L"[length_hhmmss]", L"Length hh:mm:ss"},
      {L"[encoder]", L"Encoder"}, {L"[encoder+]", L"Encoder Extra"}, {L"[cddb_id]", L"CDDB ID"},
      {L"[protected]", L"Protected"}, {L"[id_tag]", L"ID Tag"},
      {L"[audio_quality]", L"Audio Quality"}, {L"[gapless]", L"Gapless"}, {L"[date]", L"Date"},
      {L"[now_year]", L"Now Year"}, {L"[frequency]", L"Frequency"}, {L"[channels]", L"Channels"},
      {L"[bits_per_sample]", L"Bits Per Sample"}, {L"[bytes_per_sample]", L"Bytes Per Sample"},
      {L"[bitrate]", L"Bitrate"}, {L"[title]", L"Title"}, {L"[artist]", L"Artist"},
  };
  for (const auto& l : labels) EXPECT_EQ(Label(l.second), Preview(l.first)) << l.second;
}

// "[TAG]", "[TAGS]" and "[IFVALUE]" count as tag use although the tag is a plain name in their
// arguments. "[IF]" and "[UPPER]" do not count by themselves, nor do the source path, "[unique]",
// "[date]", "[encoder]" and "[extension]".
TEST(NamingPreview, TemplateUsesTags) {
  struct {
    const wchar_t* templ;
    bool uses;
  } cases[] = {
      {L"[origpath]\\[origfilename]", false},
      {L"[title]", true},
      {L"[tags]", true},
      {L"[TAG]x[]", true},
      {L"x[Track_Total]", true},
      {L"[length_mmss]", true},
      {L"[ifvalue]a,b,c[]", true},
      {L"[IF]a,=,b,c,d[] [UPPER]x[]", false},
      {L"[unique] [date] [encoder] [extension]", false},
      {L"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.uses, TemplateUsesTags(XString(c.templ)))
        << testing::PrintToString(std::wstring(c.templ));
}

// These four fields come from the file's tags but did not make the file be
// examined, so they always expanded to nothing.
TEST(NamingFaults, TemplateUsesTagsForAuthorShowNetworkSynopsis) {
  // Varies letter case and position: alone, after a folder separator and before a file extension.
  for (const wchar_t* t : {L"[author]", L"[SHOW]", L"x\\[network]", L"[Synopsis].mp4"})
    EXPECT_TRUE(TemplateUsesTags(XString(t))) << testing::PrintToString(std::wstring(t));
}

}  // namespace
