#pragma once
// Resource ids of the new profile dialog (new_profile.rc).
#define IDD_NEW_PROFILE 148
#define IDC_PROFILE_NAME 1042
#define IDC_PROFILE_ENCODER 1043
#define IDC_PROFILE_NOTE 1044
