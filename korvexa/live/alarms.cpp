/*
 * Turns a reading into an alarm sound: the value is compared with the item's two limits, and a
 * limit passed hands the item's sound entry to PlayWav, which resolves it to a file at that
 * moment. Nothing is remembered between readings, so a value that stays past its limit sounds
 * again at each check. The blink keeps its state in the visibility of the pictures.
 */
#include "korvexa/live/alarms.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

#include "korvexa/forms/form1.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/numbers.h"
#include "korvexa/model/page_model.h"
#include "platform/runtime/folders.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

bool regularFile(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

}  // namespace

QString alarmSoundFile(const QString& entry) {
    const QString stored = entry.trimmed();
    if (!stored.isEmpty()) {
        const QFileInfo info(stored);
        // A relative entry is not tried against the working directory; its file name alone goes on
        // to the search below.
        if (info.isAbsolute() && info.isFile()) return info.absoluteFilePath();
        const QString name = info.fileName();
        if (!name.isEmpty()) {
            QStringList places;
            const QString cfg = theform1().CFGfile;
            if (!cfg.isEmpty()) places << QFileInfo(cfg).absoluteDir().filePath(name);
            places << kx::programFile(name) << kx::programFolder() + QLatin1Char('/') + name;
            for (const QString& p : places)
                if (regularFile(p)) return QFileInfo(p).absoluteFilePath();
        }
    }
    if (regularFile(lastsoundfile)) return QFileInfo(lastsoundfile).absoluteFilePath();
    return QString();
}

void form1::PlayWav(QString& SoundName) {
    // Played asynchronously; a new sound cuts the one playing. Without a file
    // to play the alarm is silent.
    const QString file = alarmSoundFile(SoundName);
    if (!file.isEmpty()) kx::ui().playSound(file);
}

void checkAlarms(const ItemRef& item, const QString& value) {
    const std::optional<double> v = numericValue(value);
    if (!v) return;
    form1& f = theform1();
    for (int bound : {0, 1}) {
        const QString* limitText = item.limit(bound);
        QString* sound = item.sound(bound);
        if (!limitText || !sound) continue;
        const std::optional<double> limit = numericValue(*limitText);
        if (!limit) continue;  // unarmed
        // Strict on both sides: with limits 100 and 40, readings of 100 and 40 are silent, 100.5
        // sounds the upper alarm and 39 the lower.
        const bool fires = bound == 0 ? *v > *limit : *v < *limit;
        if (fires) f.PlayWav(*sound);
    }
}

void blinkconnected() {
    kx::trap(QStringLiteral("M3 - 19 - "), [] {
        // The indicator blinks only while it shows a connection.
        if (!vehicleConnected()) return;
        form1& f = theform1();
        const bool shown = kx::Visible(f.connected);
        // Both pictures are set from the one state read before the change, so they end up
        // opposite.
        f.connected->setVisible(!shown);
        f.connected2->setVisible(shown);
    });
}

}  // namespace korvexa
