// The comma-delimited export of a family 3 log with the real control: its
// conversions read the module information, and the export decodes with the
// log's own whatever the control held before (none after start-up, the log's
// after playing it, the car's while connected), then gives the control back
// what it held.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

#include "common/cp1252.h"
#include "korvexa/files/config/config_format.h"
#include "korvexa/files/log/export.h"
#include "korvexa/files/log/log_format.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form6.h"
#include "korvexa/forms/quorin_client.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/log_state.h"
#include "platform/runtime/forms.h"
#include "quorin/link/link.h"
#include "tests/support/live_fixture.h"

namespace kxtest {
namespace {

using namespace korvexa;

// The family 3 car the log was recorded on, on the command link, its modules
// since replaced by ones of other types (module information indexes 7, 8, 15
// and 16 choose conversions).
const char* const kCar = R"(tool model=0 family=3 firmware=2.1.0 date=03/14/98 switch=no
vehicle family=3 link=command
vin 1C3EL46X5SN123456 via=28
modinfo 4A 54 45 43 48 32 01 02 33 39 34 31 32 30 01 01 37 38 39 41 42 43 44 45 46 47 48 49 4A 4B 4C
cmd14 05 150
cmd14 4F 100
pid 0C ramp 3200 12000 period=10
)";

// The module information the log was recorded with: byte 0 is 150, then
// types 5 (index 7), 1 (8), 6 (15) and 10 (16).
QString logModuleInfo() {
    std::string b("\x96");
    const char rest[31] = {0x4A, 0x54, 0x45, 0x43, 0x48, 0x32, 0x05, 0x01, 0x33, 0x39, 0x34,
                              0x31, 0x32, 0x30, 0x06, 0x0A, 0x37, 0x38, 0x39, 0x41, 0x42, 0x43,
                              0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C};
    b.append(rest, sizeof rest);
    return QString::fromStdU16String(kxcommon::cp1252ToU16(b));
}

// Fuel level, coolant, manifold pressure, adaptive fuel factor and the
// calibration multiplier: each converts by a module type.
constexpr uint32_t kItems[] = {0x3350004F, 0x33500005, 0x3350000B, 0x3350000E, 0x3350003E};

class ExportLiveTest : public LiveTest {
protected:
    void SetUp() override {
        LiveTest::SetUp();
        rig = std::make_unique<kxsim::Rig>(kCar);
        quorin::link::setPortOpener(std::shared_ptr<kxserial::PortOpener>(&rig->opener, [](kxserial::PortOpener*) {}));
        quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&rig->clock, [](kxserial::Clock*) {}));
    }

    // trip.kxl: the pages' configuration section with the log's module
    // information, then three passes of the five items.
    QString writeLog() {
        const QString path = QDir(home.path()).filePath(QStringLiteral("trip.kxl"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encodeConfigSection(captureConfig(), QStringLiteral("1C3EL46X5SN123456"), {logModuleInfo()}, false));
        uint64_t stamp = 4529678;
        for (uint64_t p = 0; p < 3; ++p) {
            for (uint32_t code : kItems) f.write(encodeLogEntry(LogEntry{stamp++, code, 100 + 25 * p}));
            f.write(encodeLogEntry(LogEntry{stamp++, 0, 0}));
        }
        return path;
    }

    // Export To Comma Delimited File into name; its text.
    QByteArray exportAs(const QString& name) {
        theForm6().CommonDialog1.FileTitle = QStringLiteral("trip.kxl");
        const QString csv = QDir(home.path()).filePath(name);
        ui->answerFileDialog(QStringLiteral("*.csv"), csv);
        theform1().mnuLogToComma_Click();
        QFile out(csv);
        EXPECT_TRUE(out.open(QIODevice::ReadOnly)) << name.toStdString();
        return out.readAll();
    }

    // Open Log File For Playback, the dialog answered with path.
    void openLog(const QString& path) {
        ui->answerFileDialog(QStringLiteral("*.kxl"), path);
        theform1().mnuOpenLOG_Click();
    }

    static QString controlModuleInfo() {
        ResultList list;
        quorinClient().GetModuleInfo(list);
        return list.item(0);
    }
};

TEST_F(ExportLiveTest, AFamily3LogExportsAlikeWhateverModuleInformationTheControlHeld) {
    const QString log = writeLog();
    QByteArray afterStartUp, afterPlaying, besideTheCar;

    // Right after start-up, the log named for playback as the playback
    // command names it: the control holds no module information.
    startProgram();
    ASSERT_EQ(controlModuleInfo(), QString());
    PlaybackMode = true;
    playfile = log;
    theform1().lbllogname->setText(QStringLiteral("trip.kxl"));
    afterStartUp = exportAs(QStringLiteral("start.csv"));
    EXPECT_EQ(controlModuleInfo(), QString()) << "given back";

    // After playing the log: the control holds the log's.
    openLog(log);
    ASSERT_EQ(theform1().lbllogname->text(), QStringLiteral("trip.kxl"));
    ASSERT_EQ(controlModuleInfo(), logModuleInfo().left(31));
    afterPlaying = exportAs(QStringLiteral("played.csv"));
    EXPECT_EQ(controlModuleInfo(), logModuleInfo().left(31));

    // Connected to the car again, its modules now of other types: the
    // control holds the car's.
    form1& f = theform1();
    f.unconnected_DblClick();
    ASSERT_EQ(f.lblyesno->text(), QStringLiteral("YES"));
    const QString carInfo = controlModuleInfo();
    ASSERT_TRUE(carInfo.startsWith(QChar(0x2013)) && carInfo != logModuleInfo().left(31)) << "read from the car";
    ASSERT_EQ(f.lbllogname->text(), QStringLiteral("trip.kxl"));
    besideTheCar = exportAs(QStringLiteral("connected.csv"));
    // Given back as a text, of which the control keeps 31 characters (the
    // 32nd byte read from the car is read by no conversion).
    EXPECT_EQ(controlModuleInfo(), carInfo.left(31)) << "the car's given back";

    // Decoded as the log's modules convert: fuel level in % (no metric
    // column), coolant of module type 6.
    EXPECT_TRUE(afterPlaying.startsWith("Time Stamp(Seconds),Fuel Level(%),Time Stamp(Seconds),"))
        << afterPlaying.left(200).toStdString();
    EXPECT_EQ(afterStartUp, afterPlaying);
    EXPECT_EQ(besideTheCar, afterPlaying);
}

}  // namespace
}  // namespace kxtest
