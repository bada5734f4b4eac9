#include "platform/runtime/textfile.h"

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

TextFile::TextFile(const QString& path, Mode mode) { open(path, mode); }

TextFile::~TextFile() {
    try {
        close();
    } catch (...) {
    }
}

void TextFile::open(const QString& path, Mode mode) {
    if (isOpen()) raise(vbErrFileAlreadyOpen);
    const QFileInfo info(path);
    if (path.isEmpty()) raise(vbErrBadFileNumber);
    if (mode == Input && !info.exists()) raise(vbErrFileNotFound);
    if (mode != Input && !info.absoluteDir().exists()) raise(vbErrPathNotFound);
    auto file = std::make_unique<QFile>(path);
    QIODevice::OpenMode m = mode == Input    ? QIODevice::ReadOnly
                            : mode == Output ? (QIODevice::WriteOnly | QIODevice::Truncate)
                                             : (QIODevice::WriteOnly | QIODevice::Append);
    if (!file->open(m)) raise(vbErrPathFileAccess);
    file_ = std::move(file);
    path_ = path;
    mode_ = mode;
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

QString TextFile::lineInput() {
    if (!isOpen()) raise(vbErrBadFileNumber);
    if (mode_ != Input) raise(vbErrBadFileMode);
    if (file_->atEnd()) raise(vbErrInputPastEnd);
    QByteArray line;
    char c = 0;
    while (file_->getChar(&c)) {
        if (c == '\n') break;
        if (c == '\r') {
            char next = 0;
            if (file_->peek(&next, 1) == 1 && next == '\n') file_->getChar(&next);
            break;
        }
        line.append(c);
    }
    return QString::fromUtf8(line);
}

bool TextFile::eof() {
    if (!isOpen()) raise(vbErrBadFileNumber);
    return mode_ != Input || file_->atEnd();
}

void TextFile::printLine(const QString& text) { print(text + lineEnd_); }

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

void writeLinesAtomically(const QString& path, const QStringList& lines, const QString& lineEnd) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) raise(vbErrPathFileAccess);
    for (const QString& line : lines) {
        const QByteArray bytes = (line + lineEnd).toUtf8();
        if (file.write(bytes) != bytes.size()) {
            file.cancelWriting();
            raise(vbErrPathFileAccess);
        }
    }
    if (!file.commit()) raise(vbErrPathFileAccess);
}

void closeAllTextFiles() {
    const auto files = openFiles();
    for (TextFile* f : files) f->close();
}

}  // namespace kx
