// The description page hosted for real: states restored from the stored
// text, changed through the controls' own notifications, and written back.
#include <gtest/gtest.h>

#include "PluginHost.h"

using namespace hosttest;

namespace {

// The tests write a form description as a list of lines, one string per line with no line ends,
// open it in a Page and compare the settings text the plug-in gives with an exact string. The
// builders each return one control's block, and Join puts the blocks in the order the controls
// get. That order also fixes the order of the command texts and of the values in -selection.
// Round-trip tests hand a written text to a second Page built from the same lines and check the
// states there.
typedef std::vector<std::string> Lines;

// Nothing is put between the parts, so each block has to bring its own closing line, such as the
// empty one that ends a list.
Lines Join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A checked of "1" starts the box checked. Checked adds the on text and writes 1, unchecked adds
// off and writes 0; an empty text adds nothing.
Lines CheckBox(const char* caption, const char* on, const char* off, const char* checked = "1") {
  return {"[checkbox]", "0", "0", checked, caption, on, off};
}
// def counts from 1 while the written index counts from 0: "2" starts on the second item and
// writes 1. The items alternate caption and command text, and the empty line ends them.
Lines Combo(const char* def, Lines items) {
  Lines l = {"[combo]", "60", "0", "60", def};
  l.insert(l.end(), items.begin(), items.end());
  l.push_back("");
  return l;
}
// def counts from 1 here too, so "1" starts at position 0. Each caption and command pair is one
// position: two pairs give the range 0 to 1.
Lines Slider(const char* def, Lines captions) {
  Lines l = {"[slider]", "0", "30", "100", def};
  l.insert(l.end(), captions.begin(), captions.end());
  l.push_back("");
  return l;
}
// def counts from 1, and a number beyond the options leaves the whole group unchecked. Option i
// has the caption "Ri" and adds " -ri".
Lines Radio(const char* def, int options) {
  Lines l = {"[radio]", def};
  for (int i = 0; i < options; ++i) {
    l.push_back(std::to_string(130 + i * 40));
    l.push_back("30");
    l.push_back("R" + std::to_string(i));
    l.push_back(" -r" + std::to_string(i));
  }
  l.push_back("");
  return l;
}

// A page of one of each simple kind, in this order: check box, list,
// slider, radio group.
Lines SimplePage() {
  // The defaults write "0,1,0,0". Check box and radio options share the Button class, so Buttons()
  // gives the box at 0 and the options at 1 to 3.
  return Join({CheckBox("Box", " -on", " -off", "0"), Combo("2", {"One", " -one", "Two", " -two", "Three", " -three"}),
               Slider("1", {"Low", " -low", "High", " -high"}), Radio("1", 3)});
}

struct Page {
  explicit Page(const Lines& lines, const std::wstring& name = L"Enc")
      : folder(name, Description(lines)), enc(folder) {}
  HWND Show(const std::wstring& text) { return enc.Show(text.c_str()); }
  // These lists are read from enc.page, so call them after Show.
  std::vector<HWND> Buttons() { return Children(enc.page, L"Button"); }
  std::vector<HWND> Combos() { return Children(enc.page, L"ComboBox"); }
  std::vector<HWND> Sliders() { return Children(enc.page, TRACKBAR_CLASSW); }
  // Must stay declared before enc: members are built in this order, and enc needs the DLL path of
  // a finished folder. On the way out enc goes first, then the folder.
  EncoderFolder folder;
  HostedEncoder enc;
};

}  // namespace

TEST(DescriptionPage, StoredSelectionsRestoreTheControls) {
  struct Case {
    const char* name;
    std::wstring text;
    bool box;
    int item, position, radio;  // radio -1: none checked
    // The full text Peek must give after the restore, with all four values even where fewer were
    // stored. It holds the states in effect, not the numbers read: "0,9,0,1" comes back as
    // "0,2,0,1".
    std::wstring written;
  } cases[] = {
      {"empty selection: defaults", L"", false, 1, 0, 0,
       L" -cli_cmd=\" -off -two -low -r0\" -selection=\"0,1,0,0\""},
      {"two values, the rest defaults", L" -selection=\"1,0\"", true, 0, 0, 0,
       L" -cli_cmd=\" -on -one -low -r0\" -selection=\"1,0,0,0\""},
      {"-1 keeps a default", L" -selection=\"-1,-1,1,2\"", false, 1, 1, 2,
       L" -cli_cmd=\" -off -two -high -r2\" -selection=\"0,1,1,2\""},
      {"list index past the end: last item", L" -selection=\"0,9,0,1\"", false, 2, 0, 1,
       L" -cli_cmd=\" -off -three -low -r1\" -selection=\"0,2,0,1\""},
      {"slider past its range", L" -selection=\"0,0,7,0\"", false, 0, 1, 0,
       L" -cli_cmd=\" -off -one -high -r0\" -selection=\"0,0,1,0\""},
      {"radio index matching no option", L" -selection=\"0,0,0,5\"", false, 0, 0, -1,
       L" -cli_cmd=\" -off -one -low\" -selection=\"0,0,0,-1\""},
  };
  for (const Case& c : cases) {
    Page page(SimplePage());
    ASSERT_NE(page.Show(c.text), nullptr) << c.name;
    std::vector<HWND> buttons = page.Buttons();
    ASSERT_EQ(buttons.size(), 4u) << c.name;
    EXPECT_EQ(IsChecked(buttons[0]), c.box) << c.name;
    EXPECT_EQ(Selected(page.Combos().at(0)), c.item) << c.name;
    EXPECT_EQ(Position(page.Sliders().at(0)), c.position) << c.name;
    // With radio at -1 no i matches, so all three options must be unchecked.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(IsChecked(buttons[1 + i]), i == c.radio) << c.name << i;
    EXPECT_EQ(page.enc.Peek(), c.written) << c.name;
  }
}

// A group left with no option checked writes -1, so the controls after it
// keep their own values at the next opening.
TEST(DescriptionPage, UncheckedRadioGroupKeepsLaterControlsInStep) {
  // Default 9 matches neither of the two options, which is how the group opens with none checked.
  Lines lines = Join({Radio("9", 2), CheckBox("After", " -after", "")});
  Page first(lines);
  first.Show(L"");
  std::vector<HWND> buttons = first.Buttons();
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_FALSE(IsChecked(buttons[0]));
  EXPECT_FALSE(IsChecked(buttons[1]));
  const std::wstring stored = first.enc.Take();
  // Without the -1 the box's 1 would stand first and be read as the group's index, checking the
  // second option.
  EXPECT_EQ(stored, L" -cli_cmd=\" -after\" -selection=\"-1,1\"");

  Page second(lines);
  second.Show(stored);
  buttons = second.Buttons();
  EXPECT_FALSE(IsChecked(buttons[0]));
  EXPECT_FALSE(IsChecked(buttons[1]));
  EXPECT_TRUE(IsChecked(buttons[2]));
  Click(buttons[1]);
  EXPECT_EQ(second.enc.Peek(), L" -cli_cmd=\" -r1 -after\" -selection=\"1,1\"");
}

TEST(DescriptionPage, ControlsChangedByTheUserAreWrittenAndShownAgain) {
  Page page(SimplePage());
  page.Show(L"");
  std::vector<HWND> buttons = page.Buttons();
  Click(buttons[0]);
  ChooseItem(page.Combos().at(0), 2);
  MoveSlider(page.Sliders().at(0), 1);
  Click(buttons[3]);
  const std::wstring stored = page.enc.Take();
  EXPECT_EQ(stored, L" -cli_cmd=\" -on -three -high -r2\" -selection=\"1,2,1,2\"");

  // A new instance handed the stored text shows the same states.
  Page again(SimplePage());
  again.Show(stored);
  buttons = again.Buttons();
  EXPECT_TRUE(IsChecked(buttons[0]));
  EXPECT_EQ(Selected(again.Combos().at(0)), 2);
  EXPECT_EQ(Position(again.Sliders().at(0)), 1);
  EXPECT_TRUE(IsChecked(buttons[3]));
  EXPECT_EQ(again.enc.Peek(), stored);
}

// Inner is the last member of Audio's group, since its own opening line starts a new one; that is
// why Deep stays enabled while Audio is unchecked, and why one closing line is enough before
// Outside.
TEST(DescriptionPage, DisableGroupTakesItsMembersOutOfTheCommand) {
  Lines lines = Join({{"[disablecheckbox]", "0", "0", "0", "Audio", " -aac", " -copy"},
                      Combo("1", {"128", " -b:a 128k", "192", " -b:a 192k"}),
                      {"[disablecheckbox]", "0", "15", "1", "Inner", " -in", ""},
                      CheckBox("Deep", " -deep", ""),
                      {"[/disablecheckbox]"},
                      CheckBox("Outside", " -out", "")});
  Page page(lines);
  page.Show(L"");
  HWND audio = ButtonNamed(page.enc.page, L"Audio");
  HWND inner = ButtonNamed(page.enc.page, L"Inner");
  HWND deep = ButtonNamed(page.enc.page, L"Deep");
  HWND outside = ButtonNamed(page.enc.page, L"Outside");
  HWND combo = page.Combos().at(0);
  EXPECT_FALSE(IsWindowEnabled(combo));
  EXPECT_FALSE(IsWindowEnabled(inner));  // a group inside a group is its member
  EXPECT_TRUE(IsWindowEnabled(deep));    // ... and opens a group of its own
  EXPECT_TRUE(IsWindowEnabled(outside));
  // A disabled control adds no command text but still writes its value: Inner is checked and
  // writes 1, yet " -in" is absent. This keeps the values in step with the controls.
  EXPECT_EQ(page.enc.Peek(), L" -cli_cmd=\" -copy -deep -out\" -selection=\"0,0,1,1,1\"");

  Click(audio);
  EXPECT_TRUE(IsWindowEnabled(combo));
  EXPECT_TRUE(IsWindowEnabled(inner));
  Click(inner);
  EXPECT_FALSE(IsWindowEnabled(deep));
  // Inner, now unchecked, adds its empty off text, and Deep drops out of the command but keeps its
  // 1.
  EXPECT_EQ(page.enc.Peek(), L" -cli_cmd=\" -aac -b:a 128k -out\" -selection=\"1,0,0,1,1\"");
}

// Each option carries its own slider default, counted from 1, and its own caption and command
// pairs up to [/sliderend]. The options of one control share a single slider.
TEST(DescriptionPage, CompoundSlidersFollowTheChosenOption) {
  Lines lines = {"[radio&slider]", "0", "40", "120", "2",
                 "0", "20", "CRF", " -crf", "2", "Best", " 18", "Good", " 23", "Small", " 28", "[/sliderend]",
                 "60", "20", "Bitrate", " -b:v", "1", "1M", " 1M", "2M", " 2M", "[/sliderend]",
                 "",
                 "[combo&slider]", "150", "40", "100", "1", "150", "20", "80",
                 "AAC", " -c:a aac", "3", "96k", " -b:a 96k", "128k", " -b:a 128k", "160k", " -b:a 160k", "[/sliderend]",
                 "Opus", " -c:a libopus", "1", "64k", " -b:a 64k", "[/sliderend]",
                 ""};
  Page page(lines);
  page.Show(L"");
  std::vector<HWND> radios = page.Buttons();
  std::vector<HWND> sliders = page.Sliders();
  ASSERT_EQ(radios.size(), 2u);
  ASSERT_EQ(sliders.size(), 2u);
  EXPECT_TRUE(IsChecked(radios[1]));
  EXPECT_EQ(Position(sliders[0]), 0);
  EXPECT_EQ(SendMessageW(sliders[0], TBM_GETRANGEMAX, 0, 0), 1);
  EXPECT_EQ(Position(sliders[1]), 2);
  // Each compound control writes two values, option then slider position: 1,0 for Bitrate at 1M,
  // and 0,2 for AAC at 160k.
  EXPECT_EQ(page.enc.Peek(), L" -cli_cmd=\" -b:v 1M -c:a aac -b:a 160k\" -selection=\"1,0,0,2\"");

  Click(radios[0]);  // the slider goes to the option's own default and captions
  EXPECT_EQ(SendMessageW(sliders[0], TBM_GETRANGEMAX, 0, 0), 2);
  EXPECT_EQ(Position(sliders[0]), 1);
  ChooseItem(page.Combos().at(0), 1);
  // Opus has a single pair, so the range shrinks to 0 and the earlier position 2 cannot remain.
  EXPECT_EQ(SendMessageW(sliders[1], TBM_GETRANGEMAX, 0, 0), 0);
  EXPECT_EQ(page.enc.Peek(), L" -cli_cmd=\" -crf 23 -c:a libopus -b:a 64k\" -selection=\"0,1,1,0\"");

  Page again(lines);
  again.Show(L" -selection=\"0,2,0,1\"");
  EXPECT_TRUE(IsChecked(again.Buttons()[0]));
  // The stored position wins over the option's default, which would be 1.
  EXPECT_EQ(Position(again.Sliders()[0]), 2);
  EXPECT_EQ(Position(again.Sliders()[1]), 1);
}

// The texts are joined with no separator, A, B and C giving "ABC", so any space needed must be
// part of a control's text. The sub-form's text goes into the main command and again into its own
// _sf0 part, while its value appears only in -selection_sf0.
TEST(DescriptionPage, SettingsTextOfTheWorkedExample) {
  Lines lines = Join({CheckBox("A box", "A", "", "1"), Combo("2", {"First", "X", "Second", "B"}),
                      {"[subform]", "0", "50", "80", "More", "200", "120", "More", "[checkbox]", "0",
                       "0", "1", "Sub", "C", "", "[/subform]"}});
  Page page(lines);
  page.Show(L"");
  EXPECT_EQ(page.enc.Peek(),
            L" -cli_cmd=\"ABC\" -selection=\"1,1\"  -cli_cmd_sf0=\"C\" -selection_sf0=\"1\"");
}

// The command stands between quotes, so quotes inside it are written as {qt}. A fixed text has no
// state and takes no place in -selection, which holds just the box's 1.
TEST(DescriptionPage, QuotesAndFixedTextsReachTheCommand) {
  Lines lines = Join({{"[clistring]", " -metadata comment=\"made here\""},
                      CheckBox("Tag", " -metadata title=\"x\"", "")});
  Page page(lines);
  page.Show(L"");
  const std::wstring text = page.enc.Peek();
  EXPECT_EQ(text, L" -cli_cmd=\" -metadata comment={qt}made here{qt} -metadata title={qt}x{qt}\""
                  L" -selection=\"1\"");
  Page again(lines);
  again.Show(text);
  EXPECT_EQ(again.enc.Peek(), text);
}

// Every fixture description gives back, unchanged, a text it wrote itself.
TEST(DescriptionPage, ShownTextPeeksBackForEveryFixture) {
  struct Case {
    const char* name;
    Lines lines;
    // Both the input and the expected output, so it must be in the full form Peek writes. Where
    // there are controls to set, the states differ from the defaults, so ignoring the stored text
    // would fail the case.
    std::wstring text;
  } cases[] = {
      {"simple", SimplePage(), L" -cli_cmd=\" -on -three -high -r1\" -selection=\"1,2,1,1\""},
      {"nothing adds a command", {"[label]", "0", "0", "Hello", "0000FF"}, L" -selection=\"\""},
      {"pictures and labels", {"[image]", "0", "0", "missing.bmp", "yes", "[label]", "5", "5", "T", "FF0000", "20", "true", "true"},
       L" -selection=\"\""},
      {"two sub-forms",
       {"[subform]", "0", "0", "80", "A", "200", "100", "A", "[checkbox]", "0", "0", "1", "a", " -a", " -na", "[/subform]",
        "[subform]", "0", "20", "80", "B", "200", "100", "B", "[checkbox]", "0", "0", "0", "b", " -b", " -nb", "[/subform]"},
       L" -cli_cmd=\" -na -b\" -selection=\"\"  -cli_cmd_sf0=\" -na\" -selection_sf0=\"0\"  -cli_cmd_sf1=\" -b\" "
       L"-selection_sf1=\"1\""},
  };
  for (const Case& c : cases) {
    Page page(c.lines);
    page.Show(c.text);
    EXPECT_EQ(page.enc.Peek(), c.text) << c.name;
  }
}
