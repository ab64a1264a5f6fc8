// The new profile dialog on a thread of its own, driven from the test thread
// as a user drives it: typing a name, OK with its refusals, and the ways out.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "AppBoxRecorder.h"
#include "DialogThread.h"
#include "NewProfileDialog.h"
#include "Waiting.h"
#include "WindowText.h"
#include "new_profile_res.h"

using apptest::AppBoxRecorder;
using trvtest::DialogThread;

namespace {

using trvtest::WindowText;

using trvtest::WaitUntil;

// One modal run of the dialog for the encoder with the existing entries.
class NewProfileRun {
 public:
  NewProfileRun(const std::wstring& encoder, std::initializer_list<const wchar_t*> existing)
      : state_(std::make_shared<State>()) {
    for (const wchar_t* e : existing) state_->existing.Add(e, 7);
    state_->encoder = encoder.c_str();
    std::shared_ptr<State> s = state_;
    thread_.reset(new DialogThread([s] {
      frmNewProfile form(s->encoder, s->existing);
      s->result = form.ShowModal(nullptr);
      s->returned = true;
    }));
    dialog = thread_->WaitForDialog();
  }

  HWND Item(int id) const { return GetDlgItem(dialog, id); }
  std::wstring ItemText(int id) const { return WindowText(Item(id)); }
  // Types a whole name: the edit tells its owner of the change as typing does.
  void SetName(const std::wstring& text) { SendMessageW(Item(IDC_PROFILE_NAME), WM_SETTEXT, 0, (LPARAM)text.c_str()); }
  bool OkEnabled() const { return IsWindowEnabled(Item(IDOK)) != FALSE; }
  // Posted: a refusal puts up a box on the dialog's thread.
  void Press(int id) { PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)Item(id)); }
  // The dialog has handled everything posted so far once it answers.
  void Settle() { SendMessageW(dialog, WM_NULL, 0, 0); }
  bool Ended() { return thread_->Finish(20000); }
  std::wstring Result() const { return state_->result.GetText(); }
  bool Returned() const { return state_->returned; }

  HWND dialog = nullptr;

 private:
  struct State {
    XString result = L"untouched";
    XString encoder;
    XStringList existing;
    bool returned = false;
  };
  std::shared_ptr<State> state_;
  std::unique_ptr<DialogThread> thread_;
};

}  // namespace

TEST(NewProfileDialog, ShowsThePlaceholderSelectedAndTheEncoderInQuotes) {
  NewProfileRun run(L"MP4 (H264)", {});
  ASSERT_NE(run.dialog, nullptr);
  EXPECT_EQ(WindowText(run.dialog), L"Trevalo: Create Encoder Profile");
  EXPECT_EQ(run.ItemText(IDC_PROFILE_NAME), L"<type profile name>");
  DWORD start = 1, end = 0;
  SendMessageW(run.Item(IDC_PROFILE_NAME), EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, (DWORD)wcslen(L"<type profile name>"));
  EXPECT_EQ(run.ItemText(IDC_PROFILE_ENCODER), L"'MP4 (H264)'");
  EXPECT_FALSE(run.OkEnabled());
  run.Press(IDCANCEL);
  EXPECT_TRUE(run.Ended());
}

TEST(NewProfileDialog, OkIsEnabledExactlyForANameThatIsNeitherEmptyNorThePlaceholder) {
  NewProfileRun run(L"MP4 (H264)", {});
  ASSERT_NE(run.dialog, nullptr);
  const struct {
    const wchar_t* text;
    bool enabled;
  } cases[] = {
      {L"Fast", true},
      {L"", false},
      {L"<type profile name>", false},
      {L"<TYPE profile name>", true},
      {L"<type profile name> ", true},
      {L"<type profile name>", false},
  };
  for (const auto& c : cases) {
    run.SetName(c.text);
    EXPECT_EQ(run.OkEnabled(), c.enabled) << "name '" << std::string(c.text, c.text + wcslen(c.text)) << "'";
  }
  run.Press(IDCANCEL);
  EXPECT_TRUE(run.Ended());
  EXPECT_EQ(run.Result(), L"");
}

TEST(NewProfileDialog, OkAnswersTheNameWithTheEncoderInDoubleQuotes) {
  AppBoxRecorder boxes;
  // The same name fixed to another encoder is another entry.
  NewProfileRun run(L"MP4 (H264)", {L"Fast \"WebM (VP9)\""});
  ASSERT_NE(run.dialog, nullptr);
  run.SetName(L"Fast");
  run.Press(IDOK);
  ASSERT_TRUE(run.Ended());
  EXPECT_TRUE(run.Returned());
  EXPECT_EQ(run.Result(), L"Fast \"MP4 (H264)\"");
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(NewProfileDialog, RefusedNamesAreToldAndTheDialogStaysOpen) {
  const std::wstring longest(255 - wcslen(L" \"MP4 (H264)\""), L'n');
  const struct {
    std::wstring name;
    const wchar_t* says;  // a part of the message
  } refused[] = {
      {L"FAST", L"A profile already exists with this name."},
      {L"fast", L"A profile already exists with this name."},
      {L"Slow\\Deep", L"backslash"},
      {L"Say \"hi\"", L"double quote"},
      {longest + L"n", L"255"},
      {std::wstring(300, L'x'), L"255"},
  };
  AppBoxRecorder boxes;
  NewProfileRun run(L"MP4 (H264)", {L"Other \"MP4 (H264)\"", L"Fast \"MP4 (H264)\""});
  ASSERT_NE(run.dialog, nullptr);
  for (const auto& r : refused) {
    boxes.Clear();
    run.SetName(r.name);
    run.Press(IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !boxes.Boxes().empty(); })) << "no box for a refused name";
    run.Settle();
    const auto seen = boxes.Boxes();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].text.find(r.says), std::wstring::npos) << "message: " << seen[0].text.size();
    EXPECT_EQ(seen[0].caption, L"Trevalo Halberon");
    EXPECT_EQ(seen[0].owner, run.dialog);
    EXPECT_TRUE(seen[0].style & MB_ICONINFORMATION);
    EXPECT_TRUE(IsWindowVisible(run.dialog)) << "a refused name keeps the dialog open";
  }
  // The longest name that still fits a key name is taken.
  boxes.Clear();
  run.SetName(longest);
  run.Press(IDOK);
  ASSERT_TRUE(run.Ended());
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(run.Result(), longest + L" \"MP4 (H264)\"");
  EXPECT_EQ(run.Result().size(), 255u);
}

TEST(NewProfileDialog, CancelEscapeAndTheCloseBoxAnswerNothing) {
  const int kCancel = 0, kEscape = 1, kClose = 2;
  for (int way : {kCancel, kEscape, kClose}) {
    NewProfileRun run(L"MP4 (H264)", {});
    ASSERT_NE(run.dialog, nullptr);
    run.SetName(L"Fast");
    if (way == kCancel) run.Press(IDCANCEL);
    if (way == kEscape) {
      HWND edit = run.Item(IDC_PROFILE_NAME);
      PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0);
      PostMessageW(edit, WM_KEYUP, VK_ESCAPE, 0);
    }
    if (way == kClose) PostMessageW(run.dialog, WM_CLOSE, 0, 0);
    ASSERT_TRUE(run.Ended()) << "way " << way;
    EXPECT_TRUE(run.Returned());
    EXPECT_EQ(run.Result(), L"") << "way " << way;
  }
}
