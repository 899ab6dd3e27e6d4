#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/Messenger.h"
#include "sources/ISource.h"

namespace tabulift {

// The two kinds of source: workbooks (.xls, .xlsx, .ods) and delimited text files,
// in the order of the wizard's source list.
enum class SourceKind { Excel, Csv };

// What a file holds: a workbook when its name ends in a workbook extension
// (HasWorkbookExtension), whatever it holds, or when its first bytes are a
// workbook's (an OLE2 or zip container, a BIFF
// stream) other than a zip archive of text files; anything else is delimited
// text, gzip-compressed or not. A file that cannot be read
// counts as text, whose reader reports why.
SourceKind DetectSourceKind(const std::string& path);

// Throws tabulift::Error, saying why, when a text source's file could not be
// read at all: missing, a folder, a pipe or device, unreadable, held by another
// program, or named as a workbook. A workbook's reader says for itself.
void CheckSourceFile(const std::string& path, SourceKind kind);

// What the first lines of a text file show (SniffCsvLayout): the separator
// unless one is given, and whether the first row is a header. A workbook, or
// a file that cannot be read, shows nothing: its reading says why.
TextLayout DetectTextLayout(const std::string& path, const std::string& encoding, const std::string& separator,
                            const ReadingOptions& reading);

// How a text file is read when its separator or header may be left to its
// first lines: a separator given (not empty) or a header given stands; one
// left out is what the lines show, and a separator none stands out for is
// `fallback`. Every front-end decides each file's reading here, so that a
// file reads the same whichever reads it. `shown`, when given, gets what the
// lines showed.
TextReading ChooseTextReading(const std::string& path, const std::string& encoding, const std::string& separator,
                              std::optional<bool> header, const ReadingOptions& reading, const std::string& fallback,
                              TextLayout* shown = nullptr);

// A new source of that kind; a text source reports through `messenger`.
std::unique_ptr<ISource> MakeSource(SourceKind kind, Messenger& messenger);

// Makes a new source object of a kind. The programs make the real readers;
// tests make sources over record sets held in memory.
using SourceFactory = std::function<std::unique_ptr<ISource>(SourceKind)>;

// The real readers, as MakeSource makes them; `messenger` must outlive them.
SourceFactory ReaderFactory(Messenger& messenger);

}  // namespace tabulift
