#include "platform/runtime/regular_file.h"

#include <unistd.h>

#include <QFile>

#include "platform/runtime/vberror.h"

namespace kx {

namespace {

std::string nameOf(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The name as the user gave it, in the detail of a refusal.
QString detailOf(const kxauto::FileFault& fault) {
    return QFile::decodeName(QByteArray::fromStdString(fault.text()));
}

// A name that cannot be written is a path/file access error, whatever the
// reason (a missing folder on the way included).
[[noreturn]] void raiseOutputFault(const kxauto::FileFault& fault) {
    raiseWithDetail(vbErrPathFileAccess, detailOf(fault));
}

}  // namespace

void raiseFileFault(const kxauto::FileFault& fault) {
    raiseWithDetail(fault.missing() ? vbErrFileNotFound : vbErrPathFileAccess, detailOf(fault));
}

void raiseFileRefusal(const QString& path, const QString& reason) {
    raiseOutputFault(kxauto::faultWithReason(nameOf(path), reason.toStdString()));
}

QString fileAndReason(const QString& path, const QString& reason) {
    return detailOf(kxauto::faultWithReason(nameOf(path), reason.toStdString()));
}

std::unique_ptr<QFile> openRegularFile(const QString& path) {
    kxauto::FileFault fault;
    const int fd = kxauto::openRegularForReading(nameOf(path), &fault);
    if (fd < 0) raiseFileFault(fault);
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        raise(vbErrPathFileAccess);
    }
    return file;
}

QByteArray readRegularFile(const QString& path, qint64 limit, bool* more) {
    std::string bytes;
    kxauto::FileFault fault;
    if (!kxauto::readRegular(nameOf(path), limit, bytes, more, &fault)) raiseFileFault(fault);
    return QByteArray::fromStdString(bytes);
}

void checkOutputFile(const QString& path) {
    kxauto::FileFault fault;
    if (!kxauto::outputAllowed(nameOf(path), &fault)) raiseOutputFault(fault);
}

std::unique_ptr<QFile> openForWriting(const QString& path, QIODevice::OpenMode mode) {
    kxauto::FileFault fault;
    const int fd = kxauto::openOutput(nameOf(path), bool(mode & QIODevice::Truncate),
                                      bool(mode & QIODevice::Append), &fault);
    if (fd < 0) raiseOutputFault(fault);
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        raise(vbErrPathFileAccess);
    }
    return file;
}

bool sameFile(const QString& a, const QString& b) { return kxauto::sameFile(nameOf(a), nameOf(b)); }

NewFile::NewFile(const QString& path) {
    kxauto::FileFault fault;
    if (!file_.open(nameOf(path), &fault)) raiseOutputFault(fault);
}

void NewFile::write(QByteArrayView bytes) {
    kxauto::FileFault fault;
    if (!file_.write(bytes.data(), std::size_t(bytes.size()), &fault)) raiseOutputFault(fault);
}

void NewFile::commit() {
    kxauto::FileFault fault;
    if (!file_.commit(&fault)) raiseOutputFault(fault);
}

void writeFileWhole(const QString& path, QByteArrayView bytes) {
    NewFile file(path);
    file.write(bytes);
    file.commit();
}

}  // namespace kx
