// The configuration writer and readers inside the program: the VIN label and
// module information in the header, the log header rule by file number, the
// safe save, the header check and the body reader through the control.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>

#include "korvexa/files/config/config_io.h"
#include "korvexa/forms/form1.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/tables_model.h"
#include "platform/controls/pesgoa.h"
#include "tests/support/program_fixture.h"

using namespace korvexa;

namespace {

// Takes a configuration from program state to bytes and back, and checks which state a refused one
// leaves alone. The tests put values into shared globals and form controls, get the bytes from
// saved(), then change that same state so that what is read back can be told from what was there.
// The ConfigRead from readConfigSection goes first to ungetvin, which settles the header, and then
// to readConfigBody, which fills tables, gauges and labels. The fake control answers with names
// and units and counts the calls made to it.
class ConfigIoTest : public kxtest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startProgram();
        // The control converts scale-only: the record shows units and code.
        quorin.setDecoder([](const kxtest::FakeQuorin::Conversion& c) {
            if (c.code == 999) return kxtest::FakeQuorin::Decoded{2, {}};  // no record, list untouched
            // Name and unit follow the requested units, so a test can tell which system was asked
            // for: 0 gives Speed M and KPH, any other value Speed E and MPH.
            return kxtest::FakeQuorin::Decoded{0, {QString::number(c.code).toStdU16String(), u"-2147483648",
                                                   (c.units ? u"Speed E" : u"Speed M"), (c.units ? u"MPH" : u"KPH"),
                                                   u"1", u"raw", u"", u"", u"", u""}};
        });
        // Drops the calls recorded during startup, so the tests can demand exact call counts.
        quorin.clearCalls();
    }

    // FileNum and LOGfile keep these values after the call, so a later save in the same test still
    // sees the last log name.
    QByteArray saved(double fileNum, const QString& logFile) {
        FileNum = fileNum;
        korvexa::theform1().LOGfile = logFile;
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        EXPECT_TRUE(SaveCFG(buf));
        return buf.data();
    }
};

TEST_F(ConfigIoTest, WriterTakesTheVinLabelModuleInfoAndLogRule) {
    form1& f = theform1();
    f.lblVIN->setText(QStringLiteral("1G1JC5444R7252367"));
    moduleData = QStringList{QStringLiteral("PCM")};
    supportedarr[0][0] = QStringLiteral("16");
    // Emptied so that the version checked below can only come from the writer.
    ConfigVersion.clear();

    const QByteArray config = saved(2, QStringLiteral("/tmp/trip.kxl"));
    EXPECT_EQ(ConfigVersion, QStringLiteral("Version 1.11"));
    EXPECT_TRUE(config.startsWith("Version 1.11\r\n1G1JC5444R7252367\r\n\x03\r\nPCM\r\n"));
    // The shorter form needs both file number 1 and a kxl log name, here in capitals: number 2
    // with trip.kxl and number 1 with trip.dat both give the full bytes.
    EXPECT_EQ(saved(1, QStringLiteral("/tmp/trip.KXL")).size(), config.size() - 2000);
    EXPECT_EQ(saved(1, QStringLiteral("/tmp/trip.dat")), config);

    // The safe save writes the same bytes and leaves no temporary file behind.
    const QString path = QDir(home.path()).filePath(QStringLiteral("my.kxc"));
    // Starts at 1 so that the 2 checked below must come from saveConfigFile. LOGfile is still
    // trip.dat, which gives the full bytes under number 1 as well.
    FileNum = 1;
    ASSERT_TRUE(saveConfigFile(path));
    EXPECT_EQ(FileNum, 2);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), config);
    // The filter matches every name containing my.kxc, hidden ones included, so a leftover with an
    // added prefix or suffix would raise the count to 2.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("my.kxc")).size(), 1);
    // A folder that does not exist: nothing is written, failure is answered.
    EXPECT_FALSE(saveConfigFile(QDir(home.path()).filePath(QStringLiteral("no/such/dir/x.kxc"))));
}

TEST_F(ConfigIoTest, HeaderCheckAndBodyReaderThroughTheControl) {
    form1& f = theform1();
    f.lblVIN->setText(QStringLiteral("1G1JC5444R7252367"));
    moduleData = QStringList{QStringLiteral("PCM")};
    tablecells[1][3][0] = QStringLiteral("16");
    tableengmet[1][3] = 0;
    gauge4cells[2][0] = QStringLiteral("999");  // the control has no record for it
    const QByteArray file = saved(2, QString());

    // Another vehicle on show: refused as not matching, nothing taken over.
    f.lblVIN->setText(QStringLiteral("1FTRX18W1XKA12345"));
    PlaybackMode = false;
    ConfigRead r = readConfigSection(file);
    ungetvin(r);
    EXPECT_TRUE(ConfigValid);
    EXPECT_FALSE(ConfigVinMatch);
    EXPECT_EQ(ConfigIntWidth, 3);
    EXPECT_EQ(f.lblVIN->text(), QStringLiteral("1FTRX18W1XKA12345"));
    EXPECT_EQ(quorin.count(quorin_ids::DISPID_GetmoduleInfoFromVB), 0);

    // In playback every VIN matches and becomes the one in use.
    PlaybackMode = true;
    // Must be emptied by readConfigSection alone, as the check comes before ungetvin runs.
    cfgsource = QStringLiteral("/logs/trip.kxc");
    r = readConfigSection(file);
    EXPECT_TRUE(cfgsource.isEmpty());
    ungetvin(r);
    EXPECT_TRUE(ConfigVinMatch);
    EXPECT_EQ(globVIN, QStringLiteral("1G1JC5444R7252367"));
    EXPECT_EQ(f.lblVIN->text(), globVIN);
    // The count runs from SetUp, so this single call belongs to the accepted read; the refused one
    // made none.
    ASSERT_EQ(quorin.count(quorin_ids::DISPID_GetmoduleInfoFromVB), 1);

    // Clears what the save was made from, so the values expected below can only come from the body
    // reader and the control.
    for (auto& c : tablecells[1][3]) c.clear();
    f.MSHFlexGrid1[2]->setTextMatrix(3, 0, QStringLiteral("old"));
    f.Label3[0]->setText(QStringLiteral("old"));
    readConfigBody(r, 4);
    EXPECT_EQ(tablecells[1][3][0], QStringLiteral("16"));
    EXPECT_EQ(tablecells[1][3][1], QStringLiteral("Speed M"));  // metric, as stored
    EXPECT_EQ(tablecells[1][3][3], QStringLiteral("KPH"));
    EXPECT_EQ(gauge4cells[2][0], QStringLiteral("999"));
    EXPECT_EQ(gauge4cells[2][1], QString());  // not the previous item's name
    EXPECT_EQ(f.MSHFlexGrid1[2]->TextMatrix(3, 0), QString());
    EXPECT_EQ(f.Label3[0]->text(), QString());
    EXPECT_FALSE(kx::Visible(f.Tachometer[0]));
    PlaybackMode = false;
}

TEST_F(ConfigIoTest, CutFileIsRefusedAndChangesNothing) {
    form1& f = theform1();
    f.lblVIN->setText(QStringLiteral("NOT DETECTED"));
    tabnames[0] = QStringLiteral("Saved");
    const QByteArray file = saved(2, QString());
    // Differs from the saved name, so even a partly applied body would show up as Saved.
    tabnames[0] = QStringLiteral("On screen");
    f.MSHFlexGrid1[0]->setTextMatrix(0, 0, QStringLiteral("On screen"));
    PlaybackMode = true;

    // Three bytes off the end leave the header whole, and playback accepts any VIN, so only the
    // missing end can cause the refusal.
    const ConfigRead r = readConfigSection(file.left(file.size() - 3));
    ungetvin(r);
    EXPECT_FALSE(ConfigValid);
    EXPECT_EQ(ConfigVersion, QStringLiteral("Version 1.11"));
    readConfigBody(r, 4);
    EXPECT_EQ(tabnames[0], QStringLiteral("On screen"));
    EXPECT_EQ(f.MSHFlexGrid1[0]->TextMatrix(0, 0), QStringLiteral("On screen"));
    EXPECT_EQ(f.lblVIN->text(), QStringLiteral("NOT DETECTED"));
    EXPECT_EQ(quorin.count(quorin_ids::DISPID_GetmoduleInfoFromVB), 0);
    PlaybackMode = false;
}

TEST_F(ConfigIoTest, OlderHeaderHasNoModuleLinesAndUnknownVersionKeepsTheWidth) {
    form1& f = theform1();
    f.lblVIN->setText(QStringLiteral("NOT DETECTED"));
    moduleData = QStringList{QStringLiteral("PCM")};
    tabnames[0] = QStringLiteral("Old");
    const QByteArray file = saved(2, QString());
    // Bytes before the body, 41 in all: version, VIN, a single byte and PCM, each followed by a
    // two-byte line end. The VIN counts 17 although NOT DETECTED has only 12 characters, so the
    // offset relies on the writer filling that line.
    const qsizetype body = 12 + 2 + 17 + 2 + 1 + 2 + 3 + 2;
    // The same body behind a 1.03 header: version and VIN lines only.
    const QByteArray v103 = QByteArray("Version 1.03") + file.mid(12, 2 + 17 + 2) + file.mid(body);

    // Set to a width this version does not use, so the 3 below proves that the header was applied.
    ConfigIntWidth = 1;
    ConfigRead r = readConfigSection(v103);
    ungetvin(r);
    EXPECT_TRUE(ConfigValid);
    EXPECT_EQ(ConfigVersion, QStringLiteral("Version 1.03"));
    EXPECT_EQ(ConfigIntWidth, 3);
    EXPECT_EQ(quorin.count(quorin_ids::DISPID_GetmoduleInfoFromVB), 0);
    tabnames[0].clear();
    readConfigBody(r, 4);
    EXPECT_EQ(tabnames[0], QStringLiteral("Old"));

    // A version line that is not one of the eight is refused and the integer
    // width of the previous file stays.
    ConfigIntWidth = 1;
    // Each text is 12 characters long, like the one it replaces, so the rest of the file stays in
    // place. The lower-case one shows that case matters.
    for (const char* version : {"Version 1.12", "version 1.11", "Version 0.92"}) {
        SCOPED_TRACE(version);
        ungetvin(readConfigSection(QByteArray(version) + file.mid(12)));
        EXPECT_FALSE(ConfigValid);
        EXPECT_EQ(ConfigVersion, QString::fromLatin1(version));
        EXPECT_EQ(ConfigIntWidth, 1);
    }
}

TEST_F(ConfigIoTest, ClearingTheDisplaysResetsEveryGraphInOrder) {
    form1& f = theform1();
    // The last expected value follows from this: 300 less one gives 299.0.
    graphwidth = 300;
    for (kx::Pesgoa* g : f.Pesgoa1) g->model().clearLog();
    clearConfigDisplays(8);
    for (kx::Pesgoa* g : f.Pesgoa1) {
        const std::vector<kx::PesgoaOp>& log = g->model().log();
        // Ends the test on any other count, so the loop below cannot index past the six expected
        // entries.
        ASSERT_EQ(log.size(), 6u);
        const struct {
            int dispid;
            QVariant value;
        } expected[] = {{108, QVariant::fromValue<qint16>(20)}, {58, QVariant::fromValue<qint32>(3)},
                        {15, QVariant(false)},                  {16, QVariant(false)},
                        {59, QVariant::fromValue<qint16>(1)},   {60, QVariant(299.0)}};
        for (size_t i = 0; i < log.size(); ++i) {
            EXPECT_EQ(log[i].dispid, expected[i].dispid);
            // Compared separately because QVariant equality converts between number types: a 20
            // stored as int would equal the qint16 20.
            EXPECT_EQ(log[i].value.metaType(), expected[i].value.metaType()) << log[i].dispid;
            EXPECT_EQ(log[i].value, expected[i].value) << log[i].dispid;
        }
    }
}

}  // namespace
