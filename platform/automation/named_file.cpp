#include "platform/automation/named_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace kxauto {

namespace {

// The system's text for an error number, first letter lower-cased, as it
// follows the file's name: "permission denied".
std::string errorWords(int error) {
    char buffer[256];
    // The GNU strerror_r gives back the text, in the buffer or not.
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    std::string words = text ? text : "unknown error";
    if (!words.empty() && words[0] >= 'A' && words[0] <= 'Z') words[0] = char(words[0] - 'A' + 'a');
    return words;
}

std::string kindWords(mode_t kind) {
    switch (kind & S_IFMT) {
        case S_IFDIR: return "is a folder";
        case S_IFIFO: return "is a named pipe, not a file";
        case S_IFCHR:
        case S_IFBLK: return "is a device, not a file";
        case S_IFSOCK: return "is a socket, not a file";
        default: return "is not a file";
    }
}

// Puts a descriptor opened without waiting back to blocking.
void blockAgain(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

void setFault(FileFault* fault, FileFault f) {
    if (fault) *fault = std::move(f);
}

// The folder of a path ("." for a bare name).
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The file a name leads to, links followed one by one (a link to a file not
// made yet leads to that name). False with errno set when a link cannot be
// read or the links loop.
bool followLinks(const std::string& path, std::string& target) {
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT;
        if (!S_ISLNK(st.st_mode)) return true;
        std::string link(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0) return false;
        link.resize(std::size_t(n));
        target = !link.empty() && link[0] == '/' ? link : folderOf(target) + "/" + link;
    }
    errno = ELOOP;
    return false;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

}  // namespace

bool FileFault::missing() const { return error == ENOENT || error == ENOTDIR; }

std::string FileFault::text() const {
    // A reason that reads as a sentence about the name follows it; the
    // system's words follow a colon.
    if (reason.compare(0, 3, "is ") == 0) return path + " " + reason;
    return path + ": " + reason;
}

FileFault faultOf(const std::string& path, int error) { return FileFault{path, error, 0, errorWords(error)}; }

FileFault faultOfKind(const std::string& path, mode_t kind) {
    return FileFault{path, 0, mode_t(kind & S_IFMT), kindWords(kind)};
}

FileFault faultWithReason(const std::string& path, const std::string& reason) {
    return FileFault{path, 0, 0, reason};
}

int openRegularForReading(const std::string& path, FileFault* fault, int64_t* size) {
    if (path.empty()) {
        setFault(fault, faultOf(path, ENOENT));
        return -1;
    }
    struct stat st {};
    // Anything but a regular file is refused before it is opened: opening a
    // pipe waits for a writer, and opening a device may act on it.
    if (::stat(path.c_str(), &st) != 0) {
        setFault(fault, faultOf(path, errno));
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        setFault(fault, faultOfKind(path, st.st_mode));
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        setFault(fault, faultOf(path, errno));
        return -1;
    }
    // The name may have changed since the check: what was opened is checked.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        setFault(fault, faultOfKind(path, st.st_mode));
        return -1;
    }
    blockAgain(fd);
    if (size) *size = int64_t(st.st_size);
    return fd;
}

bool readRegular(const std::string& path, int64_t limit, std::string& out, bool* more, FileFault* fault) {
    out.clear();
    int64_t size = 0;
    const int fd = openRegularForReading(path, fault, &size);
    if (fd < 0) return false;
    constexpr int64_t kBlock = int64_t(1) << 20;
    // One byte beyond the limit tells whether the file holds more.
    const int64_t want = std::max<int64_t>(limit, 0) + 1;
    // The file's size and one byte more first (the end shows as a read of
    // nothing, a file grown meanwhile reads on), then a block at a time: a
    // small file is read without a block's worth of buffer to clear.
    const int64_t first = std::max<int64_t>(size, 0) + 1;
    out.reserve(std::size_t(std::min(first, want)));
    bool ok = true;
    while (int64_t(out.size()) < want) {
        const std::size_t had = out.size();
        const int64_t step = int64_t(had) < first ? first - int64_t(had) : kBlock;
        out.resize(had + std::size_t(std::min(want - int64_t(had), step)));
        const ssize_t k = ::read(fd, out.data() + had, out.size() - had);
        if (k < 0) {
            out.resize(had);
            if (errno == EINTR) continue;
            setFault(fault, faultOf(path, errno));
            ok = false;
            break;
        }
        out.resize(had + std::size_t(k));
        if (k == 0) break;
    }
    ::close(fd);
    if (!ok) {
        out.clear();
        return false;
    }
    const bool longer = int64_t(out.size()) >= want;
    if (longer) out.resize(std::size_t(want - 1));
    if (more) *more = longer;
    return true;
}

bool outputAllowed(const std::string& path, FileFault* fault) {
    if (path.empty()) {
        setFault(fault, faultOf(path, ENOENT));
        return false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Nothing there yet: a new file is made (a missing folder on the way
        // is told when the file is made).
        if (errno == ENOENT) return true;
        setFault(fault, faultOf(path, errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        setFault(fault, faultOfKind(path, st.st_mode));
        return false;
    }
    return true;
}

int openOutput(const std::string& path, bool truncate, bool append, FileFault* fault) {
    if (!outputAllowed(path, fault)) return -1;
    // Not emptied on opening: what the name leads to is checked first. The
    // open does not wait (a pipe put in the file's place meanwhile).
    const int flags = O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | (append ? O_APPEND : 0);
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        setFault(fault, faultOf(path, errno));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        setFault(fault, faultOfKind(path, st.st_mode));
        return -1;
    }
    if (truncate && ::ftruncate(fd, 0) != 0) {
        const int e = errno;
        ::close(fd);
        setFault(fault, faultOf(path, e));
        return -1;
    }
    blockAgain(fd);
    return fd;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    if (a.empty() || b.empty()) return false;
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

AtomicFile::~AtomicFile() { cancel(); }

bool AtomicFile::open(const std::string& path, FileFault* fault) {
    cancel();
    if (!outputAllowed(path, fault)) return false;
    std::string target;
    if (!followLinks(path, target)) {
        setFault(fault, faultOf(path, errno));
        return false;
    }
    // A name of its own beside the file, made here and nowhere else.
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    int fd = -1;
    std::string temp;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        const unsigned n = counter.fetch_add(1) ^ (unsigned(::getpid()) << 16) ^ unsigned(std::time(nullptr));
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", n);
        temp = folder + "." + base + suffix;
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        setFault(fault, faultOf(path, errno));
        return false;
    }
    // An existing file keeps its permissions.
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
    path_ = path;
    target_ = target;
    temp_ = temp;
    fd_ = fd;
    return true;
}

bool AtomicFile::write(const char* data, std::size_t size, FileFault* fault) {
    if (fd_ < 0) {
        setFault(fault, faultOf(path_, EBADF));
        return false;
    }
    if (writeAll(fd_, data, size)) return true;
    setFault(fault, faultOf(path_, errno));
    return false;
}

bool AtomicFile::commit(FileFault* fault) {
    if (fd_ < 0) {
        setFault(fault, faultOf(path_, EBADF));
        return false;
    }
    int error = 0;
    if (::fsync(fd_) != 0) error = errno;
    if (::close(fd_) != 0 && error == 0) error = errno;
    fd_ = -1;
    if (error == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temp_.c_str());
        temp_.clear();
        setFault(fault, faultOf(path_, error));
        return false;
    }
    temp_.clear();
    // The new entry of the folder lasts too.
    const int dfd = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

void AtomicFile::cancel() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

bool writeWhole(const std::string& path, const std::string& bytes, FileFault* fault) {
    AtomicFile file;
    return file.open(path, fault) && file.write(bytes.data(), bytes.size(), fault) && file.commit(fault);
}

}  // namespace kxauto
