#pragma once
// Resource ids of the Dynamic Naming dialog (naming_dialog.rc).
// A plug-in that carries the dialog under its own number defines
// TRV_NAMING_DIALOG_ID before it includes naming_dialog.rc.
#define IDD_NAMING 144
#ifndef TRV_NAMING_DIALOG_ID
#define TRV_NAMING_DIALOG_ID IDD_NAMING
#endif
#define IDC_NAMING_TEMPLATE 1040
#define IDC_NAMING_EXAMPLE 1041
#define IDC_NAMING_BASE 1042
#define IDC_NAMING_SET 1044
#define IDC_NAMING_SOURCE_DRIVE 1045
#define IDC_NAMING_ADD_TAG 1046
#define IDC_NAMING_ADD_PROPERTY 1047
#define IDC_NAMING_ACTIONS 1048
#define IDC_NAMING_EXAMPLES 1049

// The insert menu: one popup whose placeholder item marks where the items go.
#define IDM_NAMING_INSERT 161
#define IDM_NAMING_INSERT_PLACE 40035

// The banner's Close and Help button strips at five screen scales (100, 125,
// 150, 200 and 300 per cent and more).
#define IDB_NAMING_CLOSE_100 158
#define IDB_NAMING_CLOSE_125 159
#define IDB_NAMING_CLOSE_150 160
#define IDB_NAMING_CLOSE_200 165
#define IDB_NAMING_CLOSE_300 164
#define IDB_NAMING_HELP_100 157
#define IDB_NAMING_HELP_125 156
#define IDB_NAMING_HELP_150 155
#define IDB_NAMING_HELP_200 163
#define IDB_NAMING_HELP_300 162
