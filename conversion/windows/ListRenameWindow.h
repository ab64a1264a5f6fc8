#pragma once
// frmListNRename: the modal window, opened from the options window before a
// run, that lists every source file with the output name it will get. The
// user unticks files that are not to be converted, renames single outputs
// in place (F2) or appends the date and time to every name; OK writes the
// choices into the records (skip and destination), which job building and
// the output name builder then follow. While it is open the pre-scan runs
// over the list, so types, sizes and tag-dependent names fill in row by row.
#include <windows.h>
#include <commctrl.h>

#include <cstdint>

#include "Examine.h"
#include "GdiHolders.h"
#include "IdTagPass.h"
#include "OutputNameBuilder.h"
#include "OwnerDrawMenu.h"
#include "SourceFileRecord.h"
#include "WorkerThread.h"
#include "XLists.h"
#include "XListView.h"
#include "XString.h"
#include "XWindow.h"

// What the window is given: the run's sources (lent, changed only by OK),
// the chosen codec entry, its encoder's name, output folder and naming
// template, and the command line's extra naming tags (lent; null for none).
// The names run the entry's tag pass, as the run's do.
struct ListRenameValues {
  XString codecEntry;
  XString encoderName;
  XString outputFolder;
  XString namingTemplate;
  const XTagSet* extraNamingTags = nullptr;
};

class frmListNRename : public XWindow {
 public:
  class _lstView : public XListView {
   public:
    frmListNRename* form = nullptr;
    // 18 pixels at 96 dots per inch, scaled to the screen.
    int GetItemHeight() override;
    void OnCheckChanged(int item, bool checked) override;
    void OnContextMenu(int x, int y, HWND listWindow) override;
    // No renaming for an encoder that names no output file.
    bool CanEditByKey() override;
  };

  XKeyedList<SourceFileRecord>* sources;  // lent
  ListRenameValues values;
  TagPassNameServices nameServices;  // made from values
  XString outputExtension;  // the encoder's, with its dot; ".IGNORE" when it names none
  XString freeSpaceText;    // "\t\tFree Space: ..." of the first output's drive, or empty
  OwnerDrawMenu contextMenu;  // built for each showing, emptied after it
  uint8_t ignoreFlag = 0;     // the encoder names no output file
  PrescanRequest prescanRequest;  // the sources, as deep as the naming template needs
  WorkerThread prescan;
  int32_t nextRow = 0;        // the first row whose type and size are not shown yet
  BrushHolder backgroundBrush;
  class _lstView _lstView;    // control 1008

  frmListNRename(XKeyedList<SourceFileRecord>& list, const ListRenameValues& given);
  // Stops the pre-scan (it may take up to its 20 s stop time-out).
  ~frmListNRename() override;
  // Runs the dialog modally over owner; 1 after OK, 0 otherwise.
  INT_PTR ShowModal(HWND owner);

  void OnClose() override;
  void OnInit() override;
  void OnEraseBackground(HDC dc) override;
  void OnMouseWheel(int x, int y, int delta, int keys) override;
  void OnShow(uint32_t status) override;
  void OnSize(int width, int height, uint32_t type) override;
  void OnTimer(UINT_PTR id) override;
  LRESULT OnCtlColorStatic() override;
  LRESULT OnCtlColorDialog() override;
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    uint32_t* handledFlag) override;
  void OnOk() override;
  void OnCancel() override;

  // The Destination File text of a record: its output path in display form
  // without extension (empty while a tag-using template waits for the
  // record's examination), or "< encoder >" for an encoder without output.
  XString ComputeDestination(SourceFileRecord& record);
  // "Converting <n> File(s) to <encoder>" and the free space.
  void UpdateSummary();
  // Writes the rows into the records; false, with nothing written, when a
  // typed destination was refused (the user has been told).
  bool ApplyChanges();
  // A typed destination: a full path as it is, a name or relative path
  // inside the folder of the row's computed name; false after telling the
  // user why it cannot be placed.
  bool ResolveTypedDestination(const XString& text, const XString& computed,
                               XString& destination);
  // Fills the columns and one row per record.
  void FillRows();
  // The type and size columns of the examined rows; the destinations that
  // waited for tags.
  void FillExaminedRows();
  // "Check All", "Uncheck All" or "Give All Unique Filenames"; also reached
  // by a WM_COMMAND with the command's id.
  void RunMenuCommand(int command);
  void ShowContextMenu(POINT at);
  void BuildContextMenu();
  void SetAllChecks(bool on);
  // Appends the suffix to every row that has a text.
  void AppendToNamedRows(const XString& suffix);
  // " - " + short date + " " + 24-hour time.
  static XString UniqueSuffix(const SYSTEMTIME& localTime);
  // The column widths for a list client width: destination, source, type, size.
  static void ColumnWidths(int clientWidth, int widths[4]);
  // "Converting 1 File to X", "Converting 3 Files to X" and the like.
  static XString SummaryText(int checkedRows, const XString& encoderName,
                             const XString& freeSpace);

  HWND List() const { return _lstView.list; }
};
