// The log being recorded: whole entries, written at each end of pass; a write
// that fails leaves the file cut at its last whole entry and ends the
// recording with one message.
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

#include "korvexa/files/log/log_format.h"
#include "korvexa/files/log/log_writer.h"
#include "platform/runtime/ui_services.h"
#include "tests/support/test_folder.h"

using namespace korvexa;

namespace {

// A file that takes `budget` bytes and then fails, as a full disk does.
class FullDisk : public QFile {
public:
    FullDisk(const QString& path, qint64 budget) : QFile(path), budget_(budget) {}

protected:
    qint64 writeData(const char* data, qint64 len) override {
        if (budget_ <= 0) return -1;
        const qint64 n = std::min(len, budget_);
        budget_ -= n;
        return QFile::writeData(data, n);
    }

private:
    qint64 budget_;
};

LogEntry item(uint32_t code, uint64_t raw) { return LogEntry{100, code, raw}; }

TEST(LogRecorder, EntriesReachTheFileAtTheEndOfEachPass) {
    const QDir dir(kxtest::testFolder("logs"));
    const QString path = dir.filePath(QStringLiteral("a.kxl"));
    LogRecorder r;
    ASSERT_TRUE(r.open(path));
    ASSERT_TRUE(r.writeHeader(QByteArrayLiteral("HEADER")));
    EXPECT_TRUE(r.writeHeader(QByteArrayLiteral("AGAIN")));  // one header a log
    r.item(item(17825804, 12000));
    EXPECT_TRUE(r.passOpen());
    EXPECT_EQ(QFile(path).size(), 6) << "buffered until the pass ends";
    r.endOfPass(200);
    EXPECT_FALSE(r.passOpen());
    ASSERT_TRUE(r.flush());
    EXPECT_EQ(QFile(path).size(), 6 + 2 * kLogEntrySize);
    // Closing with a pass open ends that pass first.
    r.item(item(17825805, 7));
    r.close();
    EXPECT_FALSE(r.isOpen());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_EQ(bytes.size(), 6 + 4 * kLogEntrySize);
    qsizetype pos = 6 + 3 * kLogEntrySize;
    LogEntry last;
    ASSERT_EQ(readLogEntryAt(bytes, pos, last), 3);
    EXPECT_EQ(last.code, 0u);
    EXPECT_EQ(last.raw, 0u);
}

TEST(LogRecorder, AFailedWriteCutsTheLogToWholeEntriesAndStopsWithOneMessage) {
    auto ui = kx::installScriptedUi();
    const QDir dir(kxtest::testFolder("logs"));
    const QString path = dir.filePath(QStringLiteral("full.kxl"));
    LogRecorder r;
    // Room for the header, one pass of four entries and 25 bytes more.
    auto file = std::make_unique<FullDisk>(path, 6 + 4 * kLogEntrySize + 25);
    ASSERT_TRUE(file->open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    r.openDevice(std::move(file));
    ASSERT_TRUE(r.writeHeader(QByteArrayLiteral("HEADER")));
    for (int pass = 0; pass < 2; ++pass) {
        for (uint32_t code : {1u, 2u, 3u}) r.item(item(code, code * 10));
        r.endOfPass(300);
        EXPECT_EQ(r.flush(), pass == 0);
    }
    EXPECT_FALSE(r.isOpen());
    EXPECT_EQ(QFile(path).size(), 6 + 5 * kLogEntrySize);
    ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
    EXPECT_TRUE(ui->last(kx::UiCallKind::MsgBox).text.contains(path));
    // Nothing more is written or said.
    r.item(item(1, 1));
    EXPECT_FALSE(r.flush());
    r.close();
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
    EXPECT_EQ(QFile(path).size(), 6 + 5 * kLogEntrySize);
}

}  // namespace
