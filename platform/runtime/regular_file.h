// Files a user names (in a file dialog, or remembered from an earlier run),
// for the program's own formats, over the checks of the automation layer
// (platform/automation/named_file.h): only a regular file is read, never
// waited on and no further than the caller's format can hold; an output is a
// regular file or a new one. A refusal is a run-time error whose detail names
// the file and says why in words ("/home/a/trip.kxl is a named pipe, not a
// file", "/home/a/out.csv: permission denied").
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <memory>

#include "platform/automation/named_file.h"

class QFile;

namespace kx {

// A file's name is bytes, and not every name is UTF-8. The program holds a
// name in a QString as its UTF-8 text, each byte that is not part of valid
// UTF-8 kept as one character U+DC80 to U+DCFF (a lone surrogate, which no
// text holds), so that any name comes back as the same bytes. Every open
// here takes the name's bytes so; a name read from a file or written to one
// goes through these two.
QString fileNameFromBytes(QByteArrayView bytes);
QByteArray fileNameBytes(const QString& name);

// Whether path leads to a regular file (links followed).
bool isRegularFile(const QString& path);

// The run-time error of a fault: 53 (file not found) for a name that leads to
// nothing, 75 (path/file access error) otherwise, the fault's text its detail.
[[noreturn]] void raiseFileFault(const kxauto::FileFault& fault);
// Raises 75 with "path reason" as its detail ("is the log being exported").
[[noreturn]] void raiseFileRefusal(const QString& path, const QString& reason);
// A file's name and the reason it was refused, as a refusal's detail gives
// them: "path reason" when the reason reads as a sentence about the name
// ("is a folder"), "path: reason" otherwise ("it ends inside its header").
QString fileAndReason(const QString& path, const QString& reason);

// Opens path for reading. Raises 53 for a missing file and 75 for a name that
// is not a regular file or a file that cannot be opened.
std::unique_ptr<QFile> openRegularFile(const QString& path);

// The first `limit` bytes of the regular file at path, read in large blocks;
// raises as openRegularFile, and 75 when the reading fails. `more`, when
// given, tells whether the file holds more than `limit` bytes.
QByteArray readRegularFile(const QString& path, qint64 limit, bool* more = nullptr);

// Raises 75 unless a file may be written in path's place: the name leads to
// a regular file, links followed, or to nothing yet (a new name, or a link to
// a file still to be made). A folder, a pipe, a device or a socket there is
// never written to nor replaced by a file.
void checkOutputFile(const QString& path);

// Opens path for writing, created when missing, with mode WriteOnly plus
// Truncate or Append (and Unbuffered if wanted). Only a regular file or a new
// one is opened, and the open does not wait. Raises 75 when the name cannot
// be opened so.
std::unique_ptr<QFile> openForWriting(const QString& path, QIODevice::OpenMode mode);

// Whether two names lead to the same file (device and inode), whatever the
// names and links.
bool sameFile(const QString& a, const QString& b);

// A file written whole or not at all (kxauto::AtomicFile): written into a new
// file beside it, put in place by commit(); dropped without commit(), nothing
// changes. Every failure raises 75 with the reason.
class NewFile {
public:
    explicit NewFile(const QString& path);
    void write(QByteArrayView bytes);
    void commit();

private:
    kxauto::AtomicFile file_;
};

// Writes bytes whole in path's place (NewFile); raises 75 with the reason.
void writeFileWhole(const QString& path, QByteArrayView bytes);

}  // namespace kx
