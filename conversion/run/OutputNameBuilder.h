#pragma once
// The output path of one source file for one encoder: the output folder, the
// naming template expanded over the file's tags and a set of tags of the
// builder's own, the encoder's output extension, and the file-name clean-up
// the user configured (values of the settings root):
//   "FileNameChrReplace"        REG_SZ, replacement pairs; empty = the built-in nine
//   "Unique"                    REG_DWORD, the counter behind "[unique]"
//   "FileNameANSIFilenameOnly"  REG_DWORD, non-zero = US-ASCII paths only
#include "SourceFileRecord.h"
#include "TagSet.h"
#include "XString.h"

// What the builder takes from the rest of the program. The main program
// lends one that lends its extra naming tags and runs the "ID Tag
// Processing" effects; without one (null) there are neither.
class OutputNameServices {
 public:
  virtual ~OutputNameServices() {}
  // Tags merged in after the builder's own; their names are also extra field
  // tokens of the template. Null for none.
  virtual const XTagSet* ExtraTags() { return nullptr; }
  // May rewrite or replace the assembled tags before the template is expanded.
  virtual void RunTagPass(XTagSet& tags) { (void)tags; }
  // Names built between the two calls (see OutputNameBatch) may share one
  // reading of the stored settings the pass follows. Calls may nest.
  virtual void BeginNames() {}
  virtual void EndNames() {}
};

// The full output path (itemData 0). folder may be "[origdrive]", the
// source's own root; an empty folder puts the output beside the source under
// the source's name; a source with a fixed destination keeps it. extension
// has its dot. The result never holds a double quote or a control character,
// whatever the replacement pairs say, so it can always be quoted on a command
// line. services may be null.
XString BuildOutputFileName(const SourceFileRecord& source, const XString& folder,
                            const XString& namingTemplate, const XString& extension,
                            OutputNameServices* services);

// The stored clean-up settings and the user's short-date picture, read once
// for many names.
struct OutputNameSettings {
  XString replacementPairs;  // "FileNameChrReplace"; empty: the built-in pairs
  bool asciiOnly = false;    // "FileNameANSIFilenameOnly"
  XString shortDatePicture;  // the "date" tag's picture
};
OutputNameSettings ReadOutputNameSettings();

// Many names built in one go on one thread: the settings are read once, and
// the services (may be null) are told, for the life of the batch. Every stored
// setting is read again by the next batch.
class OutputNameBatch {
 public:
  explicit OutputNameBatch(OutputNameServices* services);
  ~OutputNameBatch();
  OutputNameBatch(const OutputNameBatch&) = delete;
  OutputNameBatch& operator=(const OutputNameBatch&) = delete;

  const OutputNameSettings& Settings() const { return settings_; }
  OutputNameServices* Services() const { return services_; }

 private:
  OutputNameSettings settings_;
  OutputNameServices* services_;
};

// BuildOutputFileName within a batch.
XString BuildOutputFileName(const SourceFileRecord& source, const XString& folder,
                            const XString& namingTemplate, const XString& extension,
                            const OutputNameBatch& batch);
