#pragma once
// Resource ids of the errors and information window; control ids are local
// to the dialog.
#define IDD_ERRORSINFO 145
#define IDI_EI_ERROR 131
#define IDI_EI_INFO 103
#define IDI_EI_LINE 132
// Icons of the tree's context menu.
#define IDI_EI_COLLAPSEALL 133
#define IDI_EI_EXPANDALL 134

#define IDC_EI_OK 1
#define IDC_EI_TABS 1033
#define IDC_EI_TREE 1034
#define IDC_EI_COPY 1035
#define IDC_EI_RECONVERT 1041

// Context-menu commands of the tree.
#define IDM_EI_EXPANDALL 10001
#define IDM_EI_COLLAPSEALL 10002
