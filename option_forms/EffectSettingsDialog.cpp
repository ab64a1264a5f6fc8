#include "EffectSettingsDialog.h"

#include "Paths.h"

namespace {

// Width of the band the effect's page is centred in, in dialog units.
constexpr int kPageWidthDialogUnits = 300;
constexpr int kPageTopDialogUnits = 14;

}  // namespace

EffectSettingsDialog::EffectSettingsDialog(const XString& dllPath, const XString& settingsText,
                                           int dialogResource, bool cancelKeeps)
    : effectPath(dllPath),
      settings(settingsText),
      dialogId(dialogResource),
      cancelKeepsSettings(cancelKeeps) {}

EffectSettingsDialog::~EffectSettingsDialog() {
  Destroy();
  ReleaseEffect();
}

XString EffectSettingsDialog::ShowModal(HWND owner) {
  ShowDialog(dialogId, owner, true);
  return XString(settings);
}

void EffectSettingsDialog::OnShow(uint32_t) {
  XString name, title(L"Trevalo DSP Settings: ");
  title += GetNameWithoutExtension(effectPath, name);
  SetWindowTextW(hwnd, title.GetText());
  ReleaseEffect();
  if (!effect.Load(effectPath.GetText())) return;  // only the OK button is shown
  effect.instance = effect.DSP_Create(ZeroTraceCtx());
  if (!effect.instance) return;
  RECT client = {};
  GetClientRect(hwnd, &client);
  const int y = DialogUnitsToPixelsY(kPageTopDialogUnits, hwnd);
  const int x = (client.right - client.left) / 2 - DialogUnitsToPixelsX(kPageWidthDialogUnits, hwnd) / 2;
  effect.DSP_ShowConfigBit(effect.instance, hwnd, x, y, settings.GetText());
}

void EffectSettingsDialog::OnDestroy() {
  // The page is still there: a parent hears of its end before its children.
  if (effect.instance) {
    settings = effect.RemoveConfigBit(hwnd);
    effect.DSP_Destroy(effect.instance);
    effect.instance = nullptr;
  }
  ReleaseEffect();
}

void EffectSettingsDialog::ReleaseEffect() { effect.Release(); }

void EffectSettingsDialog::OnOk() { EndDialog(1); }

void EffectSettingsDialog::OnClose() { EndDialog(1); }

LRESULT EffectSettingsDialog::OnMessage(HWND, UINT message, WPARAM wParam, LPARAM,
                                        uint32_t* handledFlag) {
  // Cancel and Escape keep the page's changes like OK does.
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL && HIWORD(wParam) == BN_CLICKED) {
    // Claimed either way: the default Cancel would end the dialog with 2.
    if (cancelKeepsSettings) OnOk();
    *handledFlag = 1;
  }
  return 0;
}
