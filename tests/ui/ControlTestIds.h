#pragma once
// Dialog and control ids of the control test forms; shared by
// ui_tests.rc and the tests.
#define IDD_LIST_FORM 110
#define IDD_TREE_FORM 111
#define IDC_TEST_LIST 1101
#define IDC_TEST_AFTER_LIST 1102
#define IDC_TEST_TREE 1111
#define IDC_TEST_TABS 1112
// The drop-list and value-list forms.
#define IDD_DROPLIST_FORM 120
#define IDC_DROP_EDITABLE 1201
#define IDC_DROP_AFTER 1202
#define IDC_DROP_FIXED 1203
#define IDD_VALUELIST_FORM 121
#define IDC_VALUE_BEFORE 1211
#define IDC_VALUE_AFTER 1212
