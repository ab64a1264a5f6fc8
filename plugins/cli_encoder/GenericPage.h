#pragma once
// The settings page for any command-line encoder: the encoder program, its
// command line, the sample format the host hands it, and three switches.
#include <windows.h>

#include "Bitmaps.h"
#include "PageHelpButton.h"
#include "XButton.h"
#include "XDropList.h"
#include "XLists.h"
#include "XString.h"
#include "XWindow.h"

// The page the Help button opens, under the host program's folder.
constexpr const wchar_t* kGenericPageHelpFile = L"Help\\Codec\\Cordanne\\help.htm";

// Dialog resource and its controls.
constexpr int kGenericPageDialog = 101;
constexpr int kGenericEncoderLabel = 1004;
constexpr int kGenericCommandLine = 1005;
constexpr int kGenericPassWaveHeader = 1006;
constexpr int kGenericFrequency = 1007;
constexpr int kGenericChannels = 1008;
constexpr int kGenericBits = 1009;
constexpr int kGenericHighQuality = 1010;
constexpr int kGenericWriteTags = 1011;
constexpr int kGenericLocateEncoder = 1003;
constexpr int kGenericBitmap = 103;

class frmEncoderSettings : public XWindow {
 public:
  frmEncoderSettings() = default;
  ~frmEncoderSettings() override;

  // The page as a modeless child of parent at (x, y), from the stored text.
  bool Show(HWND parent, int x, int y, const wchar_t* settingsText);
  // Composes the settings text; closes the page unless parentOrPeek is the peek value.
  void WriteSettings(XString& out, HWND parentOrPeek);

  void OnInit() override;
  void OnDestroy() override;
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    uint32_t* handledFlag) override;

 private:
  XString settingsText;
  int x = XWND_KEEP, y = XWND_KEEP;
  XMemBitmap bitmap;
  XString encoderPath;
  XDropList bitsList, frequencyList, channelsList;
  XButtonGroup buttonGroup;
  PageHelpButton helpButton;

  void FillBits(const XKeyedStrings& options);
  void FillFrequencies(const XKeyedStrings& options);
  void FillChannels(const XKeyedStrings& options);
  void AddFrequencyItem(int rate, int icon);
  void UpdateEncoderLabel();
  void LocateEncoder();
};

// The sample rates of the frequency list, item 1 on.
extern const int kGenericRates[11];

// The labels of the lists, as the registry's unit and hint switches ask.
// Each reads the switches under the product's "Ref" key.
XString FrequencyLabel(int rate);
XString ChannelCountLabel(int count);
XString BitsLabel(int item);

// The standard open dialog for an executable; true and the chosen path when
// the user confirmed.
bool ChooseEncoderFile(XStringList& out, const wchar_t* folder, const wchar_t* file, HWND owner);
