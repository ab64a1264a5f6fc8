#pragma once
// Resource ids of the window framework's own images (in res/). Each button
// image has five resources, one per screen scale, at consecutive ids: see
// ScaledImageId in XButton.h.
#define IDI_PROGRAM 101
#define IDB_BUTTON_CLOSE 2100
#define IDB_BUTTON_HELP 2110
