#pragma once
// Resource ids of the overwrite confirmation window; control ids are local
// to the dialog.
#define IDD_OVERWRITE 129

#define IDC_OW_OVERWRITE 1
#define IDC_OW_CANCEL 2
#define IDC_OW_NOTOALL 3
#define IDC_OW_LIST 1031
#define IDC_OW_HINT 1012

// Icons of the list's context menu.
#define IDI_OW_UNCHECKALL 107
#define IDI_OW_CHECKALL 108

// Context-menu commands of the list.
#define IDM_OW_CHECKALL 10001
#define IDM_OW_UNCHECKALL 10002
#define IDM_OW_UNIQUENAMES 10003
