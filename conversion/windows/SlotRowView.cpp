/*
 * Keeps a copy of what the row last showed and compares the slot with it, so repeated Refresh
 * calls after Bind touch only what differs.
 */
#include "SlotRowView.h"

void SlotRowView::Bind(HWND dialog, int32_t statusId, int32_t labelId, const RECT& bar,
                       const EncoderSlot& slot) {
  dialog_ = dialog;
  statusId_ = statusId;
  labelId_ = labelId;
  bar_ = bar;
  status_ = L"";
  if (dialog_) SetDlgItemTextW(dialog_, statusId_, L"");
  percent_ = slot.RowPercent();
  ShowControls(!slot.RowHidden());
}

void SlotRowView::ShowControls(bool visible) {
  visible_ = visible;
  if (!dialog_) return;
  const int show = visible ? SW_SHOW : SW_HIDE;
  HWND label = GetDlgItem(dialog_, labelId_);
  HWND status = GetDlgItem(dialog_, statusId_);
  if (label) ShowWindow(label, show);
  if (status) ShowWindow(status, show);
}

void SlotRowView::Refresh(const EncoderSlot& slot) {
  if (!dialog_) return;
  // Equal flags mean a mismatch: visible_ true with RowHidden() true hides the controls.
  if (visible_ == slot.RowHidden()) ShowControls(!slot.RowHidden());
  // A hidden row keeps its old text and percent, so later differences are caught once it shows
  // again.
  if (slot.RowHidden()) return;
  if (!(slot.RowStatus() == status_)) {
    status_ = slot.RowStatus();
    SetDlgItemTextW(dialog_, statusId_, status_.GetText());
  }
  if (slot.RowPercent() != percent_) {
    percent_ = slot.RowPercent();
    InvalidateRect(dialog_, &bar_, FALSE);
  }
}
