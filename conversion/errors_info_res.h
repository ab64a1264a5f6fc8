#pragma once
// Resource ids of the errors and information window, within 4200-4299 so
// that they cannot clash with other resource scripts of the program; control
// ids are local to the dialog.
#define IDD_ERRORSINFO 4200
#define IDI_EI_ERROR 4231
#define IDI_EI_INFO 4203
#define IDI_EI_LINE 4232

#define IDC_EI_OK 1
#define IDC_EI_TABS 1033
#define IDC_EI_TREE 1034
#define IDC_EI_COPY 1035
#define IDC_EI_RECONVERT 1041

// Context-menu commands of the tree.
#define IDM_EI_EXPANDALL 10001
#define IDM_EI_COLLAPSEALL 10002
