#pragma once
// Resource ids of the List & Rename window; control ids are local to the dialog.
#define IDD_LISTRENAME 104

#define IDC_LR_OK 1
#define IDC_LR_CANCEL 2
#define IDC_LR_LIST 1008
#define IDC_LR_SUMMARY 1011
#define IDC_LR_HINT 1012

// Icons of the list's context menu: the overwrite window's images, which the
// program carries under these ids.
#define IDI_LR_UNCHECKALL 107
#define IDI_LR_CHECKALL 108

// Context-menu commands of the list.
#define IDM_LR_CHECKALL 10001
#define IDM_LR_UNCHECKALL 10002
#define IDM_LR_UNIQUENAMES 10003
