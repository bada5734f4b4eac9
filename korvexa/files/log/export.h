// The comma-delimited export of the log opened for playback: a header line
// naming every item of a whole pass (the first, findPassOrder) with its
// English unit (and its metric unit when that differs), then one line per
// pass, as playback has one record per pass, with each item's time stamp in
// seconds and its value decoded scale-only by the control.
#pragma once

#include <QByteArray>
#include <QString>

namespace kx {
class NewFile;
}

namespace korvexa {

// The time stamp as the export writes it: a blank, the seconds with at most
// two decimals ("." whatever the locale, none for whole seconds), a blank.
QString csvSeconds(double seconds);

// Builds the export of a log's bytes into out, read under the log's own path,
// decoded with the log's own module information (the control holds it for
// the while and then gets back what it held). False when the log header was
// refused (its message shown); a run-time error
// (a pass of more than 30 items, an entry no recording writes, a pass among
// them that leaves the passes' items or their order, a value beyond 32 bits)
// is raised with what was built so far left in out.
bool buildCsv(const QByteArray& log, const QString& path, QByteArray& out);
// The same written to a new file through one buffer (the caller commits it).
bool writeCsvFile(const QByteArray& log, const QString& path, kx::NewFile& file);

// exportcsv: asks for the output file and writes the export of the log at
// path; nothing else changes (the pages, the tabs, the playback). An output
// that is the log itself, by any name or link, or that leads to no regular
// file (a device, a pipe, a folder) is refused with a message that says so.
// The file is written whole or not at all: an export that fails leaves none
// of it behind. Error code "M3 - 12 - ".
void exportcsv(const QString& path);

}  // namespace korvexa
