// What the options window stores per encoder list entry and shows again:
// the output value and the effect chain, with the "Changed" notice, and
// everything it stores when it is left.
#include <initializer_list>

#include "CodecSettings.h"
#include "OptionsWindow.h"
#include "Registry.h"
#include "options_window_res.h"

namespace {

// Entries whose plug-ins take no effects.
bool TakesNoEffects(const XString& entry) {
  for (const wchar_t* name : {L"[Arrange Audio]", L"[Audio Info]", L"[ID Tag Update]",
                              L"[ReplayGain]", L"[Tag From Filename]"})
    if (entry.CompareNoCase(name) == 0) return true;
  return false;
}

}  // namespace

void frmConvertToOpt::StoreOutputSettings(const XString& entry) {
  WriteOutputSettings(entry.GetText(), outputList.GetText(false), effects.BuildEffectChain());
}

void frmConvertToOpt::LoadEntrySettings(bool quiet) {
  const XString oldOutput = outputList.GetText(false);
  const XString oldEffects = effects.BuildEffectChain();
  XString message;
  int changedControl = 0;
  EnableWindow(outputList.combo, TRUE);
  const XString entry = encoderList.GetText(false);
  XString root, naming;
  ReadOutputSettings(entry.GetText(), root, naming);
  XString value = root;
  if (root.CompareNoCase(L"[origdrive]") != 0 && root.GetAt(XSTR_LAST) != L'\\') value += L"\\";
  value += kOutputValueSeparator;
  value += naming;
  if (value != oldOutput) {
    changedControl = kOptionsOutputList;
    message = L"Output Location";
  }
  outputList.AddOutputLocation(value, false, true, false);
  const XString chain = ReadCodecString(entry.GetText(), kCodecEffectChain);
  effects.LoadEffectChain(chain);
  if (chain != oldEffects) {
    if (!message.IsEmpty()) message += L", ";
    if (!changedControl) changedControl = kOptionsEffectList;
    message += L"DSP Effects";
  }
  if (!quiet && changedControl) {
    message += L" Changed";
    ShowChangedNotice(message, changedControl);
  }
  EnableWindow(outputList.combo, TRUE);
  EnableWindow(GetDlgItem(kOptionsAddEffect), !TakesNoEffects(entry));
}

void frmConvertToOpt::ShowChangedNotice(const XString& message, int controlId) {
  HWND control = controlId == kOptionsEffectList ? effectList.listWindow : GetDlgItem(controlId);
  RECT r = {0, 0, 0, 0};
  if (control) GetWindowRect(control, &r);
  const int size = ScaleForDpi(16);
  HICON icon = (HICON)LoadImageW(Module(), MAKEINTRESOURCEW(IDI_OPTIONS_CHANGED), IMAGE_ICON, size,
                                 size, 0);
  ToolTipRequest request;
  ZeroMemory(&request, sizeof request);
  request.text = message.GetText();
  request.icon = icon;
  request.fixedX = r.left + 30;
  request.fixedY = r.top + 10;
  request.displayTime = 2000;
  request.showDelay = 0;
  request.noFade = 1;
  balloon.ShowStandard(request);
  if (icon) DestroyIcon(icon);
}

void frmConvertToOpt::StoreOnLeave() {
  balloon.Remove();
  TakeEncoderSettings(true);
  // The offer or a command is never remembered as the encoder: a start that
  // skips this window would convert with it.
  if (SelectedEntryIsEncoder())
    RegWriteString(values.currentCodecName->GetText(), LastCodecValueName().GetText(), nullptr,
                   nullptr);
  outputList.WriteHistory();
}
