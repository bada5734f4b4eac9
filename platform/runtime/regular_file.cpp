/*
 * Turns file names between QString and raw bytes, and opens, reads and writes regular files by
 * them. A caller's name becomes bytes in nameOf() and goes to the kxauto functions, which do the
 * checks and fill a FileFault when they refuse. The fault then becomes a run-time error:
 * raiseFileFault() for reading, where a missing file has its own code, and raiseOutputFault() for
 * writing, where it has not. A descriptor that was opened well is handed to a QFile, which closes
 * it from then on.
 */
#include "platform/runtime/regular_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "platform/runtime/vberror.h"

namespace kx {

namespace {

// Where a name's byte that is not part of valid UTF-8 is kept.
constexpr char16_t kByteEscape = 0xDC00;

// Escapes run from U+DC80 to U+DCFF: a byte below 0x80 is valid UTF-8 by itself and so is never
// escaped.
bool isEscapedByte(char16_t c) { return c >= kByteEscape + 0x80 && c <= kByteEscape + 0xFF; }

// The length of the valid UTF-8 sequence at s[0..n), 0 when there is none.
qsizetype utf8SequenceLength(const unsigned char* s, qsizetype n) {
    // Reads s[0] unchecked, so n must be at least 1.
    const unsigned char b = s[0];
    if (b < 0x80) return 1;
    qsizetype len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        if (b == 0xE0) lo = 0xA0;  // no overlong forms
        if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;  // nothing beyond U+10FFFF
    } else {
        // A continuation byte without a lead, 0xC0 or 0xC1 (overlong), or 0xF5 and above.
        return 0;
    }
    // The length is compared first, so s[1] is read only when it exists: E2 82 at the end of a
    // name gives n = 2 against len = 3, and the result 0.
    if (n < len || s[1] < lo || s[1] > hi) return 0;
    for (qsizetype i = 2; i < len; ++i)
        if (s[i] < 0x80 || s[i] > 0xBF) return 0;
    return len;
}

std::string nameOf(const QString& path) { return fileNameBytes(path).toStdString(); }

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

QString fileNameFromBytes(QByteArrayView bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    QString name;
    name.reserve(n);
    qsizetype run = 0;  // start of the valid text not yet taken
    qsizetype i = 0;
    while (i < n) {
        const qsizetype len = utf8SequenceLength(s + i, n - i);
        if (len > 0) {
            i += len;
            continue;
        }
        // Only the one bad byte is escaped and the scan resumes right after it: 61 FF 62 becomes
        // "a", U+DCFF, "b".
        name += QString::fromUtf8(bytes.data() + run, i - run);
        name += QChar(char16_t(kByteEscape + s[i]));
        run = ++i;
    }
    name += QString::fromUtf8(bytes.data() + run, n - run);
    return name;
}

QByteArray fileNameBytes(const QString& name) {
    QByteArray bytes;
    bytes.reserve(name.size());
    const char16_t* s = reinterpret_cast<const char16_t*>(name.utf16());
    const qsizetype n = name.size();
    qsizetype run = 0;  // start of the text not yet taken
    for (qsizetype i = 0; i < n; ++i) {
        // A pair of surrogates is one character of the text.
        if (QChar::isHighSurrogate(s[i]) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            // Without the skip, the low half of a real character could pass for an escape: U+1F480
            // is D83D DC80, and DC80 alone would be written as the byte 0x80.
            ++i;
            continue;
        }
        if (!isEscapedByte(s[i])) continue;
        bytes += QStringView(s + run, i - run).toUtf8();
        // U+DCE9 gives back the byte 0xE9.
        bytes += char(s[i] - kByteEscape);
        run = i + 1;
    }
    bytes += QStringView(s + run, n - run).toUtf8();
    return bytes;
}

bool isRegularFile(const QString& path) {
    struct stat st;
    // The empty name is turned away before stat(), and st is read only once stat() has succeeded.
    return !path.isEmpty() && ::stat(nameOf(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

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
    // The QFile owns the descriptor only after open() succeeds; until then it has to be closed by
    // hand or it would leak.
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
    // Truncation or appending is settled here, as the QFile below receives a descriptor that is
    // already open.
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
    // A throw from write() destroys file uncommitted, which leaves what stood at path unchanged.
    NewFile file(path);
    file.write(bytes);
    file.commit();
}

}  // namespace kx
