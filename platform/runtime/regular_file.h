// Files a user names (in a file dialog, or remembered from an earlier run).
// Read as one of the program's own formats, only a regular file is read: a
// pipe, a device or a folder given in its place is refused at once. The open
// never waits (a pipe put in the file's place between the check and the open
// cannot stall it), the kind is checked again on what was opened, and a read
// takes no more than the caller's format can hold. Opened for writing, a name
// is opened without waiting too; written whole in a new file renamed over it,
// it must lead to a regular file or to nothing.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>

class QFile;

namespace kx {

// Opens path for reading. Raises 53 (file not found) for a missing file and
// 75 (path/file access error) for a name that is not a regular file or a file
// that cannot be opened.
std::unique_ptr<QFile> openRegularFile(const QString& path);

// The first `limit` bytes of the regular file at path, read in large blocks;
// raises as openRegularFile, and 75 when the reading fails. `more`, when
// given, tells whether the file holds more than `limit` bytes.
QByteArray readRegularFile(const QString& path, qint64 limit, bool* more = nullptr);

// Whether a file may be written in path's place (a new file renamed over the
// name): true when the name leads to a regular file, links followed, or to
// nothing yet (a new name, or a link to a file still to be made). A folder, a
// pipe, a device or a socket there is never replaced by a file.
bool replaceableByFile(const QString& path);

// Opens path for writing, created when missing, with mode WriteOnly plus
// Truncate or Append (and Unbuffered if wanted). The open does not wait: a
// pipe that no program reads is refused rather than waited on. Nullptr when
// the name cannot be opened so.
std::unique_ptr<QFile> openForWriting(const QString& path, QIODevice::OpenMode mode);

}  // namespace kx
