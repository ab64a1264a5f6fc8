#pragma once
// The "Convert To" options window: the encoder list with the chosen
// encoder's own settings page drawn inside it by the plug-in, the output
// location list and the effect chain. "Convert >>" and "Cancel" store
// everything; the conversion reads only what was stored.
#include <windows.h>
#include <cstdint>

#include "Bitmaps.h"
#include "CommandLine.h"
#include "EffectChainEditor.h"
#include "OutputLocationList.h"
#include "GdiHolders.h"
#include "HeaderBanner.h"
#include "PluginBindings.h"
#include "XButton.h"
#include "XDropList.h"
#include "XLists.h"
#include "XString.h"
#include "XToolTip.h"
#include "XValueList.h"
#include "XWindow.h"

// The page the Help button opens, under the program folder.
constexpr const wchar_t* kOptionsHelpPage = L"Help\\Vqn\\Vqn.htm";

// Dialog resource and controls.
constexpr int kOptionsDialog = 102;
constexpr int kOptionsEncoderList = 1001;
constexpr int kOptionsListRename = 1002;
constexpr int kOptionsOutputList = 1006;
constexpr int kOptionsAddEffect = 1040;
constexpr int kOptionsEffectList = 1041;

// Kinds of the encoder list's entries.
enum : uint32_t {
  kEntryEncoder = 0,
  kEntryDownloadOffer = 1,
  kEntryCreateProfile = 3,
  kEntryDeleteProfile = 4,
  kEntryProfile = 5,
};

struct EncoderEntry {
  uint32_t kind = kEntryEncoder;
  XString value;  // the download offer's address
};

// What the program hands the window besides the files.
struct OptionsWindowValues {
  XString programFolder;       // with its trailing "\"
  XString codecDownloadUrl;    // https address of the extra codecs, set by the build
  XString* currentCodecName = nullptr;  // read and written: the chosen entry
  // The command line's extra naming tags for List & Rename's names; lent,
  // null for none.
  const XTagSet* extraNamingTags = nullptr;
};

class frmConvertToOpt : public XWindow {
 public:
  class _CmbEncoders : public XDropList {
   public:
    XOwnedList<EncoderEntry> entries;
    EncoderEntry* current = nullptr;
    frmConvertToOpt* owner = nullptr;
    void OnChanged() override;
  };
  class _CmdClose : public XButton {
   public:
    bool* requested = nullptr;
    void OnClick(int button) override;
  };
  class _cmdHelp : public XButton {
   public:
    void OnClick(int button) override;
  };

  frmConvertToOpt(SourceFileList& files, const OptionsWindowValues& values);
  ~frmConvertToOpt() override;
  // Runs the window; 1 after "Convert >>", 0 every other way out.
  INT_PTR ShowModal();

  // Stored settings of an entry (OptionsEntrySettings.cpp).
  void StoreOutputSettings(const XString& entry);
  void LoadEntrySettings(bool quiet);
  void StoreOnLeave();

  // Encoder list and the hosted page (OptionsEncoderList.cpp).
  void FillEncoderList();
  void SelectEncoder(bool quiet);
  XString TakeEncoderSettings(bool store);
  XString PeekEncoderSettings();
  void OfferCodecDownload(const XString& address);
  void ProfileCommand(bool deleting);
  const XString& LoadedEntryName() const { return loadedEntryName; }
  // True when the selected entry is an encoder or profile whose plug-in is
  // loaded; otherwise tells the user why nothing can be converted with it.
  bool ChosenEntryConverts();
  // The selected entry is an encoder or a profile, not the offer or a command.
  bool SelectedEntryIsEncoder();

  // Files (OptionsWindow.cpp).
  void UpdateFileCount();
  void AddDroppedFiles(HDROP drop);

  // Window handlers.
  void OnInit() override;
  void OnDestroy() override;
  void OnOk() override;
  void OnCancel() override;
  void OnClose() override;
  void OnActivate(HWND other, int minimised, int state) override;
  void OnDeactivate(HWND other, int minimised) override;
  void OnEraseBackground(HDC dc) override;
  void OnMouseDown(int x, int y, UINT message, uint32_t keys) override;
  void OnMouseUp(int x, int y, UINT message, uint32_t keys) override;
  void OnMouseMove(int x, int y, uint32_t keys) override;
  void OnTimer(UINT_PTR id) override;
  LRESULT OnCtlColorStatic() override;
  LRESULT OnCtlColorDialog() override;
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    uint32_t* handledFlag) override;

  // What tests look at.
  _CmbEncoders& EncoderList() { return encoderList; }
  OutputLocationList& OutputList() { return outputList; }
  EffectChainEditor& Effects() { return effects; }
  XToolTip& ChangedNotice() { return balloon; }

 private:
  XMemBitmap banner;
  XMutex bannerLock;
  BrushHolder backgroundBrush;
  TitleBandDrag drag;
  clTrEncoder encoder;
  XString loadedEntryName;
  XString shownEntryName;  // the entry whose output and effects are shown
  XEvent handOverEvent;
  XToolTip balloon;
  _CmbEncoders encoderList;
  OutputLocationList outputList;
  SourceFileList& sourceFiles;
  EffectList effectList;  // a right click in it acts as a press on "Add"
  EffectChainEditor effects;
  XButtonGroup buttons;
  _CmdClose closeButton;
  bool closeRequested = false;
  bool listRenameOpen = false;
  _cmdHelp helpButton;
  OptionsWindowValues values;

  // Drawing (OptionsWindowDrawing.cpp).
  void BuildBanner();
  // Encoder list pieces (OptionsEncoderList.cpp).
  void AddEncoderEntry(const XString& text, const XString& encoderName, uint32_t kind);
  int DefaultEntryIndex();
  void SelectEntryNamed(const XString& text);
  void ShowChangedNotice(const XString& message, int controlId);
  void OpenListRename();
};

// The program's product title, as the windows' captions show it.
XString OptionsWindowTitle();
// The https address of the extra codecs' installer that the build set.
XString CodecDownloadUrl();
