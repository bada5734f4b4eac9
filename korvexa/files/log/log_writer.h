// The log being recorded (file number 1 of the program): its header once,
// then 18-byte entries. The live passes add entries to a buffer in memory; the
// buffer is written out at every end of pass, so the file only ever grows by
// whole entries. A write that fails cuts the file back to its last whole
// entry, ends the recording and says so in one message. While the program's
// log has its header, the recording holds the pages (pagesHeld).
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

#include "korvexa/files/log/log_format.h"

class QFileDevice;

namespace kx {
class VbError;
}

namespace korvexa {

class LogRecorder {
public:
    LogRecorder();
    ~LogRecorder();
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    // Opens path for output, emptied, and closes the log open before. False
    // when it cannot be opened: only a regular file or a new one is (a
    // device, a pipe or a folder is refused, never waited on or emptied); the
    // log open before stays open, and *error says why.
    bool open(const QString& path, kx::VbError* error = nullptr);
    // Records into a device of the caller's, already open for writing
    // (tests: a file that fails on purpose).
    void openDevice(std::unique_ptr<QFileDevice> device);
    bool isOpen() const;
    QString path() const;

    // The log header (the configuration section), written at once; a log has
    // one header, a second one is ignored. False when the write failed: the
    // file is emptied and closed without a message (the caller reports it).
    bool writeHeader(const QByteArray& bytes);
    bool hasHeader() const { return file_ && headerWritten_; }

    // An item entry, into the buffer.
    void item(const LogEntry& e);
    // The end-of-pass entry (the time stamp and ten zero bytes), into the buffer.
    void endOfPass(uint64_t stamp);
    // True when item entries were added since the last end-of-pass entry.
    bool passOpen() const { return passOpen_; }
    // Writes the buffer out. False when the write failed: the file is cut back
    // to its last whole entry and closed, the recording ended, one message shown.
    bool flush();
    // Ends the log cleanly: the end-of-pass entry when a pass is open, the
    // buffer written out, the file closed. Nothing when no log is open.
    void close();

    // Bytes written to the file so far (header and whole entries).
    qint64 written() const { return committed_; }

private:
    void fail();
    // The program's recorder: the pages held while its log has a header, and
    // a slot chooser on show told when that changes.
    void syncHold() const;

    std::unique_ptr<QFileDevice> file_;
    QString path_;  // the name the log was opened under
    QByteArray buffer_;
    qint64 committed_ = 0;
    bool headerWritten_ = false;
    bool passOpen_ = false;
};

// The program's one recorder.
LogRecorder& logRecorder();

// Ends a recording at once, outside a pass end (disconnect, lost
// communication, the switch to playback): the log closed cleanly (the
// end-of-pass entry of a pass under way, the buffer written out), LOGGING and
// the two requests cleared, startstopkey 0 and LOGfile emptied, so that the
// next start asks for a log file again, and the logging lock lifted. Nothing
// but the lock when no log is open. The end of the program closes the log
// cleanly by itself.
void endRecording();

}  // namespace korvexa
