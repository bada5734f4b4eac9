// Files a user names, read or written whole: the class registry, and the
// program's configurations, logs and exports. Only a regular file is read: a
// pipe, a device, a folder or a socket in its place is refused before it is
// opened, the open never waits (a pipe put in the file's place between the
// check and the open cannot stall it), what was opened is checked again, and
// a read takes no more than the caller's format can hold. An output is a
// regular file or a new one. Every refusal names the file and says why in
// words. Plain POSIX: no Qt, so that any client of the automation layer can
// use it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace kxauto {

// Why a name could not be read or written.
struct FileFault {
    std::string path;    // the name as given
    int error = 0;       // errno of the step that failed; 0 for the kinds below
    mode_t kind = 0;     // what the name leads to when that is no regular file (S_IFIFO, S_IFDIR, ...)
    std::string reason;  // in words: "is a named pipe, not a file", "permission denied"

    // Nothing there: the name, or a folder on its way, does not exist.
    bool missing() const;
    // The name and the reason: "/home/a/trip.kxl is a named pipe, not a file",
    // "/home/a/trip.kxl: permission denied".
    std::string text() const;
};

// A fault of a name: from the system's error number, from what the name
// leads to, or from a reason of the caller's ("is the log being exported").
FileFault faultOf(const std::string& path, int error);
FileFault faultOfKind(const std::string& path, mode_t kind);
FileFault faultWithReason(const std::string& path, const std::string& reason);

// Opens path for reading, in blocking mode once opened; -1 with *fault when
// it is no regular file or cannot be opened. *size takes the size it had.
int openRegularForReading(const std::string& path, FileFault* fault, int64_t* size = nullptr);

// The first `limit` bytes of the regular file at path, read in large blocks.
// False with *fault when it cannot be read. *more tells whether the file
// holds more than `limit` bytes.
bool readRegular(const std::string& path, int64_t limit, std::string& out, bool* more, FileFault* fault);

// Whether a file may be written in path's place: true when the name leads
// to a regular file, links followed, or to nothing yet (a new name, or a link
// to a file still to be made). Otherwise false with *fault saying what is
// there (a folder, a pipe, a device, a socket, a link loop, no access).
bool outputAllowed(const std::string& path, FileFault* fault);

// Opens path for writing, created when missing (and emptied when
// `truncate`), appended to when `append`. Only a regular file is opened: the
// name is checked first, the open does not wait, and what was opened is
// checked again before anything is emptied. -1 with *fault otherwise; the
// descriptor blocks once opened.
int openOutput(const std::string& path, bool truncate, bool append, FileFault* fault);

// Whether two names lead to the same file (the same device and inode),
// whatever the names and links; false when either leads to nothing.
bool sameFile(const std::string& a, const std::string& b);

// A file written whole or not at all: the bytes go to a new file in the
// folder of the file the name leads to (links followed), which commit()
// renames over it, so a reader never meets it half written and a failure
// leaves the old file as it was. A link keeps leading to the file; an
// existing file keeps its permissions. Dropped without commit(), the new file
// is removed.
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False with *fault when the name leads to no regular file and to no new
    // one, or the new file cannot be made.
    bool open(const std::string& path, FileFault* fault);
    // False with *fault when the bytes cannot all be written.
    bool write(const char* data, std::size_t size, FileFault* fault);
    // Puts the new file in place; false with *fault when that fails (the old
    // file then stays as it was).
    bool commit(FileFault* fault);
    // Removes the new file; the old one stays as it was.
    void cancel();
    bool isOpen() const { return fd_ >= 0; }

private:
    std::string path_;    // the name as given, for faults
    std::string target_;  // the file the name leads to
    std::string temp_;
    int fd_ = -1;
};

// Writes bytes whole in path's place (AtomicFile); false with *fault.
bool writeWhole(const std::string& path, const std::string& bytes, FileFault* fault);

}  // namespace kxauto
