#pragma once
// Resource numbers of the multi-encoder plug-in (multi_encoder.rc). The
// option forms it builds in from the program's sources carry its own
// numbers: they are defined here before their scripts are included.
#define IDD_TANDREL_PAGE 101
#define IDD_TANDREL_OPTIONS 107
#define IDI_TANDREL_ENTRY 109
#define IDB_TANDREL_CORNER 112
#define IDI_TANDREL_HELP_PRESSED 119
#define IDI_TANDREL_HELP_HOT 120
#define IDI_TANDREL_HELP_NORMAL 121

// The page's buttons.
#define IDC_TANDREL_ADD 1004
#define IDC_TANDREL_REMOVE 1005

// The options dialog's controls.
#define IDC_TANDREL_ENCODERS 1005
#define IDC_TANDREL_OUTPUT 1010
#define IDC_TANDREL_ADD_EFFECT 1014

// The Dynamic Naming dialog under this plug-in's number.
#define TRV_NAMING_DIALOG_ID 108

// The effect area: popup menu, its commands and icons, the settings dialog.
#define IDM_EFFECTS 114
#define IDM_EFFECT_ADD_PLACE 40002
#define IDM_EFFECT_REMOVE 40003
#define IDM_EFFECT_CLEAR 40004
#define IDM_EFFECT_SAVE 40005
#define IDM_EFFECT_LOAD 40006
#define IDI_EFFECT_SAVE 115
#define IDI_EFFECT_LOAD 116
#define IDI_EFFECT_REMOVE 117
#define IDD_EFFECT_SETTINGS 118
