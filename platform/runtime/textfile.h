// Text files read and written line by line (Open ... For Input / Output /
// Append, Line Input #, Print #, EOF, Close), UTF-8. Errors are run-time
// errors (VbError): 53 file not found, 75 path/file access error, 62 input
// past end of file, 52 bad file number (use after Close), 54 bad file mode.
// Every open TextFile is closed by End(). A file opened for Input must be a
// regular file (regular_file.h): anything else raises 75.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QFile;

namespace kx {

class TextFile {
public:
    enum Mode { Input, Output, Append };

    TextFile();
    // Opens at once (throws on failure). For Input, `limit` bytes at most are
    // read, as if the file ended there (-1: no limit).
    TextFile(const QString& path, Mode mode, qint64 limit = -1);
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    void open(const QString& path, Mode mode, qint64 limit = -1);
    bool isOpen() const;
    // Flushes and closes; closing a closed file does nothing.
    void close();

    // Line Input #: the next line without its end (CR LF, LF or CR).
    QString lineInput();
    // The same line as the bytes the file holds (a file's name, which need
    // not be UTF-8: regular_file.h).
    QByteArray lineInputBytes();
    // EOF(): true when no further line can be read.
    bool eof();

    // Print # text: the text and a line end ("\n").
    void printLine(const QString& text = QString());
    // Print # text; (no line end).
    void print(const QString& text);
    void flush();

    const QString& path() const { return path_; }

private:
    std::unique_ptr<QFile> file_;
    QString path_;
    Mode mode_ = Input;
    qint64 left_ = -1;  // bytes an Input file may still read; -1 without a limit
};

// Whole-file helpers. readLines throws 53 for a missing file.
QStringList readLines(const QString& path);
// Writes the lines (each followed by lineEnd) to a temporary file in the same
// folder and renames it over path, so the file is never left half written.
// Throws 75 on failure (the old file then stays as it was).
void writeLinesAtomically(const QString& path, const QList<QByteArray>& lines, QByteArrayView lineEnd = "\n");

// Closes every open TextFile (End).
void closeAllTextFiles();

}  // namespace kx
