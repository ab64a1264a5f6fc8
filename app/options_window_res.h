#pragma once
// Resources of the options window. The program icon, the information icon
// and the banner button strips are the program's shared resources (the
// Dynamic Naming dialog and the errors window use the same ones).
#define IDD_OPTIONS 102
#define IDI_OPTIONS_PROGRAM 101
#define IDI_OPTIONS_CHANGED 103
#define IDB_OPTIONS_CLOSE_100 158
#define IDB_OPTIONS_CLOSE_125 159
#define IDB_OPTIONS_CLOSE_150 160
#define IDB_OPTIONS_CLOSE_200 165
#define IDB_OPTIONS_CLOSE_300 164
#define IDB_OPTIONS_HELP_100 157
#define IDB_OPTIONS_HELP_125 156
#define IDB_OPTIONS_HELP_150 155
#define IDB_OPTIONS_HELP_200 163
#define IDB_OPTIONS_HELP_300 162
