#pragma once
// Turns a form description's lines into records, keyword by keyword.
#include "FormRecords.h"
#include "XLists.h"

// Replaces `records` by the description's records. Lines that are no
// keyword, and keywords without their argument lines, are skipped.
void ParseFormLines(const XStringList& lines, FormRecordList& records);
// True for the kinds whose windows join an open disable group.
bool IsDisableGroupMember(FormKind kind);
