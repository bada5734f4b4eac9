#include "platform/runtime/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <algorithm>
#include <cerrno>

#include "platform/runtime/vberror.h"

namespace kx {

namespace {

[[noreturn]] void raiseFor(int error) {
    raise(error == ENOENT || error == ENOTDIR ? vbErrFileNotFound : vbErrPathFileAccess);
}

// The status of what path leads to, links followed: 0, or the error of the
// look-up (ENOENT when nothing is there, a link to a missing file included).
int statusOf(const QByteArray& name, struct stat& st) { return ::stat(name.constData(), &st) == 0 ? 0 : errno; }

// Opened without waiting, the descriptor reads and writes as usual from now on.
void blockAgain(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// A descriptor of the regular file at path, open for reading in blocking mode;
// its size when opened into `size`.
int openRegular(const QString& path, qint64* size = nullptr) {
    if (path.isEmpty()) raise(vbErrFileNotFound);
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // Anything but a regular file is refused before it is opened: opening a
    // pipe waits for a writer, and opening a device may act on it.
    if (const int error = statusOf(name, st)) raiseFor(error);
    if (!S_ISREG(st.st_mode)) raise(vbErrPathFileAccess);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) raiseFor(errno);
    // The name may have changed since the check: what was opened is checked.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        raise(vbErrPathFileAccess);
    }
    blockAgain(fd);
    if (size) *size = qint64(st.st_size);
    return fd;
}

}  // namespace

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
            raise(vbErrPathFileAccess);
        }
        bytes.resize(had + k);
        if (k == 0) break;
    }
    const bool longer = bytes.size() >= want;
    if (longer) bytes.truncate(want - 1);
    if (more) *more = longer;
    return bytes;
}

bool replaceableByFile(const QString& path) {
    if (path.isEmpty()) return false;
    struct stat st {};
    const int error = statusOf(QFile::encodeName(path), st);
    return error == 0 ? S_ISREG(st.st_mode) : error == ENOENT;
}

std::unique_ptr<QFile> openForWriting(const QString& path, QIODevice::OpenMode mode) {
    if (path.isEmpty()) return nullptr;
    const int flags = O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK |
                      ((mode & QIODevice::Append) ? O_APPEND : 0) | ((mode & QIODevice::Truncate) ? O_TRUNC : 0);
    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0666);
    if (fd < 0) return nullptr;
    blockAgain(fd);
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

}  // namespace kx
