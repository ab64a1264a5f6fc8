// The output file name builder.
#include "OutputNameBuilder.h"

#include <windows.h>

#include <vector>

#include "Formatting.h"
#include "LegaliseFileName.h"
#include "Naming.h"
#include "Paths.h"
#include "Registry.h"
#include "SpecialFolders.h"
#include "XLists.h"

namespace {

constexpr const wchar_t* kOrigDriveToken = L"[origdrive]";

// The source's folder with its trailing backslash; empty for a bare name.
XString SourceFolder(const XString& path) {
  const int slash = path.ReverseFindChar(L'\\');
  return slash ? path.Left(slash) : XString();
}

// The source path without its extension. Only a dot in the file name counts:
// a dot in a folder name does not start an extension.
XString PathWithoutExtension(const XString& path) {
  const int dot = path.ReverseFindChar(L'.');
  if (dot == 0 || dot < path.ReverseFindChar(L'\\')) return path;
  return path.Left(dot - 1);
}

// A duration as the naming shows it: the user's time separator becomes "."
// (a separator is not wanted in a file name), unless it is a dot itself.
XString NamingDuration(uint64_t ms, uint32_t style) {
  XString text = FormatDuration((int64_t)ms, style);
  if (!numberFormatCache.loaded) LoadNumberFormat();
  XString separator(numberFormatCache.timeSeparator);
  if (!separator.IsEmpty() && !separator.FindChar(L'.')) text.Replace(separator.GetText(), L".");
  return text;
}

// Through US-ASCII and back: a character without a counterpart becomes "?".
XString ToAsciiOnly(const XString& text) {
  const int units = text.GetLength();
  if (units == 0) return XString();
  const int bytes = WideCharToMultiByte(20127, 0, text.GetText(), units, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return text;
  std::vector<char> buffer((size_t)bytes + 1, 0);
  WideCharToMultiByte(20127, 0, text.GetText(), units, buffer.data(), bytes, nullptr, nullptr);
  return XString::FromMultiByte(buffer.data(), false);
}

// The path is quoted on ffmpeg's command line: a double quote or a control
// character in it could end the argument early or split it, whatever the
// user's replacement pairs leave behind.
void RemoveCommandLineBreakers(XString& path) {
  for (int i = 0; i < path.GetLength(); ++i) {
    wchar_t& c = path.text[i];
    if (c == L'"')
      c = L'\'';
    else if (c < 32)
      c = L'_';
  }
}

}  // namespace


OutputNameSettings ReadOutputNameSettings() {
  OutputNameSettings settings;
  settings.replacementPairs = RegReadString(L"FileNameChrReplace", nullptr, nullptr);
  settings.asciiOnly = RegReadDword(L"FileNameANSIFilenameOnly", nullptr, nullptr) != 0;
  settings.shortDatePicture = GetShortDatePicture();
  return settings;
}

OutputNameBatch::OutputNameBatch(OutputNameServices* services)
    : settings_(ReadOutputNameSettings()), services_(services) {
  if (services_) services_->BeginNames();
}

OutputNameBatch::~OutputNameBatch() {
  if (services_) services_->EndNames();
}

namespace {

XString BuildName(const SourceFileRecord& source, const XString& folder,
                  const XString& namingTemplate, const XString& extension,
                  const OutputNameSettings& settings, OutputNameServices* services) {
  const XString& pairsText = settings.replacementPairs;
  const wchar_t* pairs = pairsText.IsEmpty() ? nullptr : pairsText.GetText();

  XString base;
  if (!source.destination.IsEmpty()) {
    base = source.destination;
  } else if (folder.IsEmpty()) {
    base = PathWithoutExtension(source.path);
  } else {
    base = folder;
    if (base.CompareNoCase(kOrigDriveToken) != 0 && base.GetAt(XSTR_LAST) != L'\\')
      base += L"\\";
    XString sourceName;
    GetNameWithoutExtension(source.path, sourceName);
    if (namingTemplate.IsEmpty()) {
      base += sourceName;
    } else {
      XTagSet tags;
      if (source.tags.GetSize() > 0)
        tags.Deserialise(source.tags.GetData(), (int64_t)source.tags.GetSize());
      if (namingTemplate.Find(L"[unique]"))
        tags.Add(L"unique", XString::FromUInt64(NextNamingUniqueNumber()).GetText());
      tags.Add(L"length", XString::FromUInt64(source.durationMs).GetText());
      tags.Add(L"length_mmss", NamingDuration(source.durationMs, kDurationClock).GetText());
      tags.Add(L"length_hhmmss", NamingDuration(source.durationMs, kDurationClockFull).GetText());
      tags.Add(L"extension", extension.From(2).GetText());

      const XString sourceFolder = SourceFolder(source.path);
      const int rootLength = GetRootLength(sourceFolder);
      XString origDrive = rootLength > 1 ? sourceFolder.Left(rootLength - 1) : XString();
      XString origPath = sourceFolder.From(rootLength);
      RemoveTrailingBackslashes(origPath);
      tags.Add(L"origdrive", origDrive.GetText());
      base.Replace(kOrigDriveToken, origDrive.GetText());
      tags.Add(L"origpath", origPath.GetText());
      tags.Add(L"origfilename", sourceName.GetText());

      SYSTEMTIME now;
      GetSystemTime(&now);
      tags.Add(L"date", FormatDatePicture(now, settings.shortDatePicture.GetText()).GetText());
      tags.Add(L"time", FormatTimePicture(now, L"hh':'mm':'ss tt").GetText());
      tags.Add(L"day_of_week", XString::FromInt(now.wDayOfWeek).GetText());
      tags.Add(L"now_year", XString::FromInt(now.wYear).GetText());
      if (tags.GetValue(L"title").IsEmpty()) {
        // Lookups take the first entry of a name, so an empty title left in
        // front would hide the file name that stands in for it.
        for (int64_t i = tags.GetCount() - 1; i >= 0; --i) {
          const XTagEntry* e = tags.GetAt(i);
          if (SameTagName(e->name.GetText(), L"title") && e->value.IsEmpty()) tags.Remove(i);
        }
        if (tags.GetValue(L"title").IsEmpty()) tags.Add(L"Title", sourceName.GetText());
      }

      XStringList extraNames;
      const XTagSet* extras = services ? services->ExtraTags() : nullptr;
      if (extras) {
        tags.Merge(*extras);
        for (int64_t i = 0; i < extras->GetCount(); ++i)
          extraNames.Add(extras->GetAt(i)->name.GetText());
      }
      if (services) services->RunTagPass(tags);

      base += ExpandNamingTemplate(namingTemplate, tags, &extraNames);
      LegaliseFileName(base, true, pairs, true);
    }
  }

  base += extension;
  XString path = DisplayToPath(base.GetText());
  if (settings.asciiOnly) path = ToAsciiOnly(path);
  LegaliseFileName(path, true, pairs, true);
  RemoveCommandLineBreakers(path);
  path.itemData = 0;
  return path;
}

}  // namespace

// A name on its own reads everything afresh; the services are not told of
// a batch, so their tag pass reads the chain only if it runs.
XString BuildOutputFileName(const SourceFileRecord& source, const XString& folder,
                            const XString& namingTemplate, const XString& extension,
                            OutputNameServices* services) {
  return BuildName(source, folder, namingTemplate, extension, ReadOutputNameSettings(), services);
}

XString BuildOutputFileName(const SourceFileRecord& source, const XString& folder,
                            const XString& namingTemplate, const XString& extension,
                            const OutputNameBatch& batch) {
  return BuildName(source, folder, namingTemplate, extension, batch.Settings(), batch.Services());
}
