#pragma once
// The multi-encoder's sub-encoder options dialog: one sub-encoder edited in a
// reduced form of the main program's options window. The user chooses the
// encoder among the plug-ins of the host program's encoder folder (the
// dialog hosts that plug-in's own page in itself), its output location and
// its effects; OK hands back the four texts.
//
// The output location list and the effect area are the program's own option
// forms, built in here under this plug-in's resource numbers.
#include <windows.h>
#include <cstdint>

#include "EffectChainEditor.h"
#include "GdiHolders.h"
#include "OutputLocationList.h"
#include "PluginBindings.h"
#include "XDropList.h"
#include "XString.h"
#include "XWindow.h"

namespace tandrel {

// The effect area of this dialog: its "Add" button, menu, icons and settings
// dialog, no download offer, and Cancel doing nothing in the settings dialog.
const EffectAreaIds& DialogEffectAreaIds();

class frmConvertToOpt : public XWindow {
 public:
  class _CmbEncoders : public XDropList {
   public:
    frmConvertToOpt* owner = nullptr;
    void OnChanged() override;
  };

  // The entry's texts; with programFolder the folder whose encoder\ and
  // DSPs\ are offered (the host program's).
  frmConvertToOpt(const XString& name, const XString& settings, const XString& outputOptions,
                  const XString& effectChain, const XString& programFolder);
  ~frmConvertToOpt() override;

  // Runs the dialog modally over owner: 1 after OK (the four texts then
  // hold what was collected), 0 every other way out.
  int Run(HWND owner);

  // The encoder list and the hosted page.
  void FillEncoderList();
  void SelectEncoder(bool force);
  XString TakeEncoderSettings(bool keep);
  void CollectResults();

  // Window handlers.
  void OnInit() override;
  void OnDestroy() override;
  void OnOk() override;
  void OnCancel() override;
  void OnClose() override;
  void OnEraseBackground(HDC dc) override;
  void OnSysCommand(uint32_t command) override;
  LRESULT OnCtlColorStatic() override;
  LRESULT OnCtlColorDialog() override;
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    uint32_t* handledFlag) override;

  // What the dialog hands back, and what tests look at.
  const XString& EncoderName() const { return encoderName; }
  const XString& EncoderSettings() const { return encoderSettings; }
  const XString& OutputOptions() const { return outputOptions; }
  const XString& EffectChain() const { return effectChain; }
  bool EncoderLoaded() const { return encoderLoaded != 0; }
  _CmbEncoders& EncoderList() { return encoders; }
  OutputLocationList& OutputList() { return outputs; }
  EffectChainEditor& Effects() { return effects; }

 private:
  _CmbEncoders encoders;
  clTrEncoder encoder;
  XString encoderName;
  XString encoderSettings;
  XString outputOptions;
  XString effectChain;
  uint8_t encoderLoaded = 0;
  OutputLocationList outputs;
  BrushHolder backgroundBrush;
  EffectList effectList;
  EffectChainEditor effects;
  XString programFolder;

  bool ShowEncoder(const XString& name);
  void TellNotLoaded(const XString& name);
  void SelectListEntry(const XString& name);
};

}  // namespace tandrel
