#pragma once
// Handing the selected files to the main program: the dropped-files list of
// the file manager's data object in, a list file and a started Halberon out.
#include <windows.h>
#include <shellapi.h>

#include "XLists.h"
#include "XString.h"

// Replaces the list by every path of the dropped-files handle, in order
// (folders too); a null handle gives an empty list.
void FilesFromDrop(HDROP drop, XStringList& files);

// The main program's command line for a list file: the program beside the
// server in double quotes, then -list_to_conv="<list file>".
XString ConverterCommandLine(const XString& serverFolder, const XString& listFile);

// Writes the files into a new "TrS" list file in the temporary folder (one
// UTF-16 line each) and starts the main program beside the server on it.
// Nothing happens without files. The main program reads and deletes the
// list; when it cannot be started, a box says so and the list is deleted.
void LaunchConverter(const XStringList& files, const XString& serverFolder);
