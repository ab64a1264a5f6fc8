#pragma once
// Resource ids of the drop-list and value-list test forms.
#define IDD_DROPLIST_FORM 110
#define IDC_DROP_EDITABLE 1101
#define IDC_DROP_AFTER 1102
#define IDC_DROP_FIXED 1103
#define IDD_VALUELIST_FORM 111
#define IDC_VALUE_BEFORE 1111
#define IDC_VALUE_AFTER 1112
