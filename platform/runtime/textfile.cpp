/*
 * Reads and writes UTF-8 text a line at a time, and keeps a list of the open TextFile objects so
 * that closeAllTextFiles() can close them together. open() puts an object on that list and close()
 * takes it off; the destructor calls close(), so the list does not keep a pointer to a destroyed
 * object. Reading goes byte by byte through lineInputBytes(), which counts down left_ when a limit
 * was given.
 */
#include "platform/runtime/textfile.h"

#include "platform/runtime/regular_file.h"
#include "platform/runtime/vberror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <vector>

namespace kx {

namespace {
std::vector<TextFile*>& openFiles() {
    static std::vector<TextFile*> files;
    return files;
}
void track(TextFile* f) { openFiles().push_back(f); }
void untrack(TextFile* f) {
    auto& v = openFiles();
    v.erase(std::remove(v.begin(), v.end(), f), v.end());
}
}  // namespace

TextFile::TextFile() = default;

TextFile::TextFile(const QString& path, Mode mode, qint64 limit) { open(path, mode, limit); }

TextFile::~TextFile() {
    // An exception leaving a destructor would end the program, so a failing close() is swallowed.
    try {
        close();
    } catch (...) {
    }
}

void TextFile::open(const QString& path, Mode mode, qint64 limit) {
    if (isOpen()) raise(vbErrFileAlreadyOpen);
    if (path.isEmpty()) raise(vbErrBadFileNumber);
    std::unique_ptr<QFile> file;
    if (mode == Input) {
        file = openRegularFile(path);
    } else {
        if (!QFileInfo(path).absoluteDir().exists()) raise(vbErrPathNotFound);
        file = std::make_unique<QFile>(path);
        const QIODevice::OpenMode m = mode == Output ? (QIODevice::WriteOnly | QIODevice::Truncate)
                                                     : (QIODevice::WriteOnly | QIODevice::Append);
        if (!file->open(m)) raise(vbErrPathFileAccess);
    }
    // The members change only once the file is open, so a failed open() leaves the object closed
    // and off the list.
    file_ = std::move(file);
    path_ = path;
    mode_ = mode;
    left_ = mode == Input ? limit : -1;
    track(this);
}

bool TextFile::isOpen() const { return file_ && file_->isOpen(); }

void TextFile::close() {
    if (!file_) return;
    untrack(this);
    file_->flush();
    file_->close();
    file_.reset();
}

QString TextFile::lineInput() { return QString::fromUtf8(lineInputBytes()); }

QByteArray TextFile::lineInputBytes() {
    if (!isOpen()) raise(vbErrBadFileNumber);
    if (mode_ != Input) raise(vbErrBadFileMode);
    if (eof()) raise(vbErrInputPastEnd);
    QByteArray line;
    char c = 0;
    // left_ is -1 without a limit and so never reaches 0 here.
    while (left_ != 0 && file_->getChar(&c)) {
        if (left_ > 0) --left_;
        if (c == '\n') break;
        if (c == '\r') {
            char next = 0;
            // The byte after a CR is only peeked at, so one that is not LF stays for the next
            // line. With "ab\r\n" and a limit of 3, left_ is 0 here and the line is "ab".
            if (left_ != 0 && file_->peek(&next, 1) == 1 && next == '\n') {
                file_->getChar(&next);
                if (left_ > 0) --left_;
            }
            break;
        }
        line.append(c);
    }
    return line;
}

bool TextFile::eof() {
    if (!isOpen()) raise(vbErrBadFileNumber);
    return mode_ != Input || left_ == 0 || file_->atEnd();
}

void TextFile::printLine(const QString& text) { print(text + QLatin1Char('\n')); }

void TextFile::print(const QString& text) {
    if (!isOpen()) raise(vbErrBadFileNumber);
    if (mode_ == Input) raise(vbErrBadFileMode);
    const QByteArray bytes = text.toUtf8();
    if (file_->write(bytes) != bytes.size()) raise(vbErrPathFileAccess);
}

void TextFile::flush() {
    if (isOpen()) file_->flush();
}

QStringList readLines(const QString& path) {
    TextFile f(path, TextFile::Input);
    QStringList lines;
    while (!f.eof()) lines << f.lineInput();
    return lines;
}

void writeLinesAtomically(const QString& path, const QList<QByteArray>& lines, QByteArrayView lineEnd) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) raise(vbErrPathFileAccess);
    for (const QByteArray& line : lines) {
        QByteArray bytes = line;
        bytes.append(lineEnd);
        if (file.write(bytes) != bytes.size()) {
            file.cancelWriting();
            raise(vbErrPathFileAccess);
        }
    }
    if (!file.commit()) raise(vbErrPathFileAccess);
}

void closeAllTextFiles() {
    // A copy, because each close() erases its entry from the real list.
    const auto files = openFiles();
    for (TextFile* f : files) f->close();
}

}  // namespace kx
