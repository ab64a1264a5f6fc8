#include "SlotRowView.h"

void SlotRowView::Bind(HWND dialog, int32_t statusId, int32_t labelId, const RECT& bar,
                       const EncoderSlot& slot) {
  dialog_ = dialog;
  statusId_ = statusId;
  labelId_ = labelId;
  bar_ = bar;
  status_ = L"";
  if (dialog_) SetDlgItemTextW(dialog_, statusId_, L"");
  percent_ = slot.shownPercent;
  ShowControls(!slot.hidden);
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
  if (visible_ == (slot.hidden != 0)) ShowControls(!slot.hidden);
  if (slot.hidden) return;
  if (!(slot.shownStatus == status_)) {
    status_ = slot.shownStatus;
    SetDlgItemTextW(dialog_, statusId_, status_.GetText());
  }
  if (slot.shownPercent != percent_) {
    percent_ = slot.shownPercent;
    InvalidateRect(dialog_, &bar_, FALSE);
  }
}
