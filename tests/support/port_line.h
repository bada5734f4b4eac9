// A line of the lost-communication dialog that names a serial device and why
// it cannot be opened, and the check of what it shows. The devices tests name
// lie in the test folder, whose path is as long as TMPDIR makes it: the check
// holds whether the path fits its line or is shortened.
#pragma once

#include <QChar>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QString>

#include <gtest/gtest.h>

namespace kxtest {

// A port's line as the dialog shows it: its text, its tip, and the room it
// has.
struct PortLine {
    QString text;
    QString tip;
    QFont font;
    int width = 0;
};

inline PortLine portLine(const QLabel& line) { return {line.text(), line.toolTip(), line.font(), line.width()}; }

// A line that names a device and the reason it cannot be opened: the reason
// whole at its end; the device whole when both fit the line, else shortened
// in its middle (its start and its end kept) to fit, with the whole line in
// the tip.
inline ::testing::AssertionResult namesDevice(const PortLine& line, const QString& device, const QString& reason) {
    const QString whole = device + reason;
    const auto failure = [&](const char* why) {
        return ::testing::AssertionFailure() << "\"" << line.text.toStdString() << "\" (tip \""
                                             << line.tip.toStdString() << "\") for \"" << whole.toStdString()
                                             << "\", " << why;
    };
    const QFontMetrics metrics(line.font);
    if (metrics.horizontalAdvance(device) + metrics.horizontalAdvance(reason) <= line.width) {
        if (line.text != whole || !line.tip.isEmpty()) return failure("which fits its line");
        return ::testing::AssertionSuccess();
    }
    const QString shown = line.text.endsWith(reason) ? line.text.chopped(reason.size()) : QString();
    const qsizetype cut = shown.indexOf(QChar(0x2026));
    const QString head = shown.left(cut);
    const QString tail = shown.mid(cut + 1);
    if (cut <= 0 || tail.contains(QChar(0x2026)) || !device.startsWith(head) || !device.endsWith(tail))
        return failure("too long for its line, not shortened in its middle");
    if (metrics.horizontalAdvance(line.text) > line.width) return failure("shortened, but wider than its line");
    if (line.tip != whole) return failure("shortened, without the whole in its tip");
    return ::testing::AssertionSuccess();
}

}  // namespace kxtest
