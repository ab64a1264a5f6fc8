#pragma once
// Resource ids of the test program's own dialogs (option_forms_tests.rc).
#define IDD_EFFECT_HOST 901
