#include "korvexa/files/log/log_writer.h"

#include <QFile>
#include <QFileInfo>

#include "korvexa/files/log/logging.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form22.h"
#include "korvexa/model/page_model.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/regular_file.h"
#include "platform/runtime/timing.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

const QString kWriteFailedTitle = QStringLiteral("Log File Error");

QString writeFailedText(const QString& path) {
    return QStringLiteral("The log file %1 could not be written. Recording has stopped; the log keeps "
                          "every entry written before.")
        .arg(path);
}

}  // namespace

LogRecorder::LogRecorder() = default;
LogRecorder::~LogRecorder() = default;

bool LogRecorder::open(const QString& path, kx::VbError* error) {
    // The same file again: the log still open on it ends before it is emptied.
    // (A name refused below leads to no regular file, so never to that log.)
    if (file_ && (QFileInfo(path_) == QFileInfo(path) || kx::sameFile(path_, path))) close();
    // Nothing is opened, let alone emptied, but a regular file or a new one.
    // Unbuffered: every write goes to the file at once and tells what it wrote.
    std::unique_ptr<QFile> f;
    if (!kx::trapSilently(
            [&] { f = kx::openForWriting(path, QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered); },
            error))
        return false;
    openDevice(std::move(f));
    path_ = path;
    return true;
}

void LogRecorder::openDevice(std::unique_ptr<QFileDevice> device) {
    close();
    file_ = std::move(device);
    path_ = file_ ? file_->fileName() : QString();
    buffer_.clear();
    committed_ = file_ ? file_->size() : 0;
    headerWritten_ = false;
    passOpen_ = false;
    syncHold();
    static const bool hooked = [] {
        // The program's end closes a recording cleanly.
        kx::addEndHook([] { logRecorder().close(); });
        return true;
    }();
    (void)hooked;
}

void LogRecorder::syncHold() const {
    if (this != &logRecorder() || pagesheld == hasHeader()) return;
    pagesheld = hasHeader();
    holdGaugeChoosers();
}

bool LogRecorder::isOpen() const { return file_ != nullptr; }

QString LogRecorder::path() const { return file_ ? path_ : QString(); }

bool LogRecorder::writeHeader(const QByteArray& bytes) {
    if (!file_) return false;
    if (headerWritten_) return true;
    headerWritten_ = true;
    const qint64 n = file_->write(bytes);
    if (n != bytes.size() || !file_->flush()) {
        // A header not written whole is dropped, and with it the log.
        file_->resize(0);
        file_->close();
        file_.reset();
        buffer_.clear();
        committed_ = 0;
        syncHold();
        return false;
    }
    committed_ += n;
    syncHold();
    return true;
}

void LogRecorder::item(const LogEntry& e) {
    if (!file_) return;
    buffer_.append(encodeLogEntry(e));
    passOpen_ = true;
}

void LogRecorder::endOfPass(uint64_t stamp) {
    if (!file_) return;
    buffer_.append(encodeLogEntry(LogEntry{stamp, 0, 0}));
    passOpen_ = false;
}

bool LogRecorder::flush() {
    if (!file_) return false;
    if (buffer_.isEmpty()) return true;
    const qint64 n = file_->write(buffer_);
    if (n != buffer_.size() || !file_->flush()) {
        // The whole entries this write got out stay in the file.
        if (n > 0) committed_ += n / kLogEntrySize * kLogEntrySize;
        fail();
        return false;
    }
    committed_ += n;
    buffer_.clear();
    return true;
}

void LogRecorder::fail() {
    const QString name = path();
    file_->resize(committed_);
    file_->close();
    file_.reset();
    buffer_.clear();
    passOpen_ = false;
    syncHold();
    if (kx::isLoaded<form1>()) {
        form1& f = theform1();
        f.resetRecording();
        if (!kx::programEnding() && loggingLockOn()) releaseLoggingLock(f);
    }
    if (!kx::programEnding()) kx::ui().msgBox(writeFailedText(name), kx::vbOKOnly, kWriteFailedTitle);
}

void LogRecorder::close() {
    if (!file_) return;
    if (passOpen_) endOfPass(logTimeStamp(kx::timer()));
    if (!flush()) return;  // the failure has closed it
    file_->close();
    file_.reset();
    syncHold();
}

LogRecorder& logRecorder() {
    static LogRecorder recorder;
    return recorder;
}

void endRecording() {
    logRecorder().close();
    if (!kx::isLoaded<form1>()) return;
    form1& f = theform1();
    // The next start asks for a log file again.
    f.resetRecording();
    if (loggingLockOn() && !kx::programEnding()) releaseLoggingLock(f);
}

}  // namespace korvexa
