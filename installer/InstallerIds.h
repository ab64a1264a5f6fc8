#pragma once
// Resource and control ids of the installer's windows.

// Dialog resources.
#define IDD_INSTALL 101
#define IDD_LICENSE 111
#define IDD_CONTAINER 122
#define IDD_UNINSTALL 123
#define IDD_REBOOTING 126

// The install window.
#define IDC_PROGRESS 1001
#define IDC_INSTALL 1002
#define IDC_CANCEL 1003
#define IDC_FOLDER 1004
#define IDC_CHOOSE 1005
#define IDC_LICENSE_LINK 1007
// The licence window's text.
#define IDC_LICENSE_TEXT 1008
// The restart window's buttons.
#define IDC_REBOOT_NOW 1016
#define IDC_CANCEL_REBOOT 1017

// Texts of the common look and of the pages, shown by static controls.
#define IDC_TOP_TEXT 1100
#define IDC_NAME_TEXT 1101
#define IDC_HEADING 1102
#define IDC_LINE1 1103
#define IDC_LINE2 1104
#define IDC_LINE3 1105
#define IDC_SIZE_TEXT 1106
#define IDC_RESULT_ICON 1107
#define IDC_FINISH_LIST 1108
#define IDC_CLOSE_BOX 1109
