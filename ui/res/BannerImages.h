#pragma once
// Resource ids of the header banner's tab (banner_tab.rc): the colour image
// and its mask at five screen scales (100, 125, 150, 200 and 300 per cent and
// more).
#define IDB_HEADER_TAB_100 149
#define IDB_HEADER_TAB_125 150
#define IDB_HEADER_TAB_150 151
#define IDB_HEADER_TAB_200 169
#define IDB_HEADER_TAB_300 167
#define IDB_HEADER_MASK_100 152
#define IDB_HEADER_MASK_125 153
#define IDB_HEADER_MASK_150 154
#define IDB_HEADER_MASK_200 168
#define IDB_HEADER_MASK_300 166
