#pragma once
// Dialog and control ids of the list, tree and tab test forms; shared by
// ui_tests.rc and the tests.
#define IDD_LIST_FORM 110
#define IDD_TREE_FORM 111
#define IDC_TEST_LIST 1101
#define IDC_TEST_AFTER_LIST 1102
#define IDC_TEST_TREE 1111
#define IDC_TEST_TABS 1112
