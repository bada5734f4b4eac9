#include "platform/runtime/regular_file.h"

#include <unistd.h>

#include <QFile>

#include <algorithm>
#include <cerrno>

#include "platform/runtime/vberror.h"

namespace kx {

namespace {

std::string nameOf(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The name as the user gave it, in the detail of a refusal.
QString detailOf(const kxauto::FileFault& fault) {
    return QFile::decodeName(QByteArray::fromStdString(fault.text()));
}

// A descriptor of the regular file at path, open for reading in blocking mode;
// its size when opened into `size`.
int openRegular(const QString& path, qint64* size = nullptr) {
    kxauto::FileFault fault;
    int64_t bytes = 0;
    const int fd = kxauto::openRegularForReading(nameOf(path), &fault, &bytes);
    if (fd < 0) raiseFileFault(fault);
    if (size) *size = qint64(bytes);
    return fd;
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
    raiseWithDetail(vbErrPathFileAccess, path + QLatin1Char(' ') + reason);
}

std::unique_ptr<QFile> openRegularFile(const QString& path) {
    const int fd = openRegular(path);
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        raise(vbErrPathFileAccess);
    }
    return file;
}

QByteArray readRegularFile(const QString& path, qint64 limit, bool* more) {
    qint64 size = 0;
    const int fd = openRegular(path, &size);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    constexpr qint64 kBlock = qint64(1) << 20;
    // One byte beyond the limit tells whether the file holds more.
    const qint64 want = std::max<qint64>(limit, 0) + 1;
    QByteArray bytes;
    bytes.reserve(qsizetype(std::min(size + 1, want)));
    while (bytes.size() < want) {
        const qsizetype had = bytes.size();
        bytes.resize(had + qsizetype(std::min(want - had, kBlock)));
        const ssize_t k = ::read(fd, bytes.data() + had, size_t(bytes.size() - had));
        if (k < 0) {
            bytes.resize(had);
            if (errno == EINTR) continue;
            raiseFileFault(kxauto::faultOf(nameOf(path), errno));
        }
        bytes.resize(had + k);
        if (k == 0) break;
    }
    const bool longer = bytes.size() >= want;
    if (longer) bytes.truncate(want - 1);
    if (more) *more = longer;
    return bytes;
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

NewFile::NewFile(const QString& path) : path_(path) {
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
