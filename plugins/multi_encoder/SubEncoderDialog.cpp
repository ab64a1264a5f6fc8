// The sub-encoder dialog's life, its encoder list and the plug-in it hosts.
#include "SubEncoderDialog.h"

#include "AppMessageBox.h"
#include "CodecDiscovery.h"
#include "EncoderFolder.h"
#include "Icons.h"
#include "Paths.h"
#include "SubEncoderSettings.h"
#include "multi_encoder_res.h"

namespace tandrel {

namespace {

// Where the hosted page goes, in dialog units.
constexpr int kPageX = 21;
constexpr int kPageY = 33;

}  // namespace

const EffectAreaIds& DialogEffectAreaIds() {
  static const EffectAreaIds ids = {IDC_TANDREL_ADD_EFFECT, IDM_EFFECTS, IDM_EFFECT_ADD_PLACE,
                                    IDM_EFFECT_REMOVE, IDM_EFFECT_CLEAR, IDM_EFFECT_SAVE,
                                    IDM_EFFECT_LOAD, IDI_EFFECT_SAVE, IDI_EFFECT_LOAD,
                                    IDI_EFFECT_REMOVE, IDD_EFFECT_SETTINGS, false, false};
  return ids;
}

frmConvertToOpt::frmConvertToOpt(const XString& name, const XString& settings,
                                 const XString& output, const XString& chain,
                                 const XString& folder)
    : encoderName(name), encoderSettings(settings), outputOptions(output), effectChain(chain),
      programFolder(folder) {
  AddBackslash(programFolder);
  encoders.owner = this;
  effectList.addCommand = IDC_TANDREL_ADD_EFFECT;
  outputs.namingDialogId = TRV_NAMING_DIALOG_ID;
}

// The window goes first; the binding's own destructor then destroys an
// instance still bound and frees its library.
frmConvertToOpt::~frmConvertToOpt() { Destroy(); }

int frmConvertToOpt::Run(HWND owner) {
  return ShowDialog(IDD_TANDREL_OPTIONS, owner, true) == 1 ? 1 : 0;
}

// ---- The encoder list ----

void frmConvertToOpt::FillEncoderList() {
  XStringList paths, names;
  ListOfferedEncoders(programFolder, paths);
  for (int64_t i = 0; i < paths.count; ++i) {
    XString name;
    GetNameWithoutExtension(*paths[i], name);
    IconHolder icon;
    LoadIconForEncoder(icon, ReadEncoderInfo(name.GetText(), nullptr).GetText(), paths[i]->GetText());
    encoders.AddIconItem(name.GetText(), icon.icon, -1);  // the list keeps its own copy
    names.Add(name.GetText());
  }
  const int index = DefaultEncoderIndex(names, encoderName);
  if (index >= 0) SendMessageW(encoders.combo, CB_SETCURSEL, index, 0);
}

void frmConvertToOpt::_CmbEncoders::OnChanged() {
  if (owner) owner->SelectEncoder(false);
}

bool frmConvertToOpt::ShowEncoder(const XString& name) {
  if (name.IsEmpty() || !clTrCodecHandler::LoadEncoder(name.GetText(), encoder, ZeroTraceCtx()))
    return false;
  encoder.ENC_ShowConfigBit(encoder.instance, hwnd, DialogUnitsToPixelsX(kPageX, hwnd),
                            DialogUnitsToPixelsY(kPageY, hwnd), encoderSettings.GetText());
  encoderLoaded = 1;
  return true;
}

void frmConvertToOpt::SelectEncoder(bool force) {
  const XString name = encoders.GetText(false);
  if (name == encoderName && !force) return;
  TakeEncoderSettings(true);
  // What the entry holds now: its own settings, or those the page of the
  // encoder shown until now just handed back.
  const XString kept = encoderSettings;
  if (!force) encoderSettings = L"";  // a newly chosen encoder starts empty
  if (ShowEncoder(name)) {
    encoderName = name;
    return;
  }
  // The entry stays with the encoder it had and that encoder's settings; the
  // user hears why the choice did not take.
  encoderSettings = kept;
  if (encoders.GetCount() == 0) return;
  TellNotLoaded(name);
  if (force || encoderName.IsEmpty()) return;
  SelectListEntry(encoderName);
  if (encoders.GetText(false) == encoderName) ShowEncoder(encoderName);
}

void frmConvertToOpt::TellNotLoaded(const XString& name) {
  XString message(L"The encoder '");
  message += name;
  message += L"' could not be loaded.";
  if (!encoderName.IsEmpty()) {
    message += L"\r\nThis entry keeps the encoder '";
    message += encoderName;
    message += L"' and its settings.";
  }
  ShowAppMessageBox(hwnd, message.GetText(), MB_OK | MB_ICONEXCLAMATION);
}

void frmConvertToOpt::SelectListEntry(const XString& name) {
  for (int i = 0; i < encoders.GetCount(); ++i)
    if (encoders.GetItemText(i) == name) {
      SendMessageW(encoders.combo, CB_SETCURSEL, i, 0);
      return;
    }
}

XString frmConvertToOpt::TakeEncoderSettings(bool keep) {
  XString text;
  if (!encoderLoaded) return text;
  text = encoder.RemoveConfigBit(hwnd);
  if (keep) encoderSettings = text;
  if (encoder.instance) encoder.ENC_Destroy(encoder.instance);
  encoder.instance = nullptr;
  encoderLoaded = 0;
  return text;
}

void frmConvertToOpt::CollectResults() {
  TakeEncoderSettings(true);
  outputOptions = BuildOutputOptions(outputs.GetText(false));
  effectChain = effects.BuildEffectChain();
}

// ---- Life ----

void frmConvertToOpt::OnInit() {
  backgroundBrush.Create(0xFFFFFF, nullptr);
  encoderLoaded = 0;
  encoders.Attach(::GetDlgItem(hwnd, IDC_TANDREL_ENCODERS));
  // The commands and the recent values of the program's history; this
  // dialog reads that history and never writes it.
  outputs.AttachAndFill(hwnd, ::GetDlgItem(hwnd, IDC_TANDREL_OUTPUT));
  FillEncoderList();
  CreateEffectList(effectList, hwnd, 9, 190, 322, 65);
  effects.Attach(hwnd, &effectList, programFolder, DialogEffectAreaIds());
  SelectEncoder(true);
  outputs.AddOutputLocation(OutputValueFromOptions(outputOptions), false, true, false);
  effects.LoadEffectChain(effectChain);
}

void frmConvertToOpt::OnDestroy() {
  TakeEncoderSettings(false);
  encoders.Detach();
  outputs.Detach();
  effects.Detach();
  effectList.Destroy();
  backgroundBrush.Release();
  handled = 0;
}

void frmConvertToOpt::OnOk() {
  CollectResults();
  EndDialog(1);
}

// Cancel hands nothing back, but the hosted page is still asked for its
// text and destroyed like on OK.
void frmConvertToOpt::OnCancel() {
  CollectResults();
  EndDialog(0);
}

void frmConvertToOpt::OnClose() { EndDialog(0); }

LRESULT frmConvertToOpt::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                   uint32_t* handledFlag) {
  *handledFlag = 0;
  LRESULT result = encoders.OnOwnerMessage(window, message, wParam, lParam, handledFlag);
  if (*handledFlag) return result;
  result = outputs.OnOwnerMessage(window, message, wParam, lParam, handledFlag);
  if (*handledFlag) return result;
  // The effect menu, the effect list and the "Add" button (1014).
  if (message == WM_DROPFILES) return 0;  // the dialog takes no dropped files
  return effects.OnOwnerMessage(window, message, wParam, lParam, handledFlag);
}

}  // namespace tandrel
