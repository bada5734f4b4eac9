// The printout of the supported parameters: the page laid out, the names cut
// and placed in three columns, and the printer dialog's Cancel.
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/frmprint.h"
#include "korvexa/model/connection_state.h"
#include "platform/runtime/dialog_font.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/timing.h"
#include "platform/runtime/twips.h"
#include "tests/support/program_fixture.h"

namespace kxtest {
namespace {

using namespace korvexa;

class PrintoutTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startProgram();
        // 200 names, the fourth one 60 characters long.
        for (int i = 0; i < 200; ++i) supportedarr[i][2] = QStringLiteral("Parameter %1").arg(i);
        supportedarr[3][2] = QString(60, QLatin1Char('x'));
    }
};

TEST_F(PrintoutTest, OnePageOfAHundredAndFiftyNamesInThreeColumns) {
    ui->printerAnswers.push_back(true);
    frmPrint& p = thefrmPrint();
    ASSERT_EQ(ui->count(kx::UiCallKind::PrintForm), 1);
    EXPECT_EQ(ui->last(kx::UiCallKind::PrintForm).text, QStringLiteral("frmPrint"));
    EXPECT_NEAR(kx::twipsWidth(&p), 12240, 15);
    EXPECT_NEAR(kx::twipsHeight(&p), 14400, 15);
    EXPECT_EQ(p.lblVIN->text(), QStringLiteral("List of supported parameters on vehicle: NOT DETECTED"));
    EXPECT_NEAR(kx::twipsLeft(p.lblVIN), 720, 15);
    EXPECT_NEAR(kx::twipsTop(p.lblNotice), kx::twipsHeight(p.lblHeader), 15);
    EXPECT_FALSE(p.lblNotice->text().isEmpty());

    EXPECT_EQ(p.lblName[3]->text(), QString(45, QLatin1Char('x')));
    EXPECT_EQ(p.lblName[149]->text(), QStringLiteral("Parameter 149"));
    for (int i : {150, 199, 206}) EXPECT_EQ(p.lblName[i]->text(), QString()) << i;
    struct Place {
        int label;
        double left, width;
        int row;
    };
    const double h = kx::twipsHeight(p.lblName[0]);
    for (const Place& c : {Place{0, 720, 3420, 0}, Place{49, 720, 3420, 49}, Place{50, 4320, 3240, 0},
                           Place{100, 7920, 3420, 0}, Place{149, 7920, 3420, 49}}) {
        SCOPED_TRACE(c.label);
        EXPECT_NEAR(kx::twipsLeft(p.lblName[c.label]), c.left, 15);
        EXPECT_NEAR(kx::twipsWidth(p.lblName[c.label]), c.width, 15);
        EXPECT_NEAR(kx::twipsTop(p.lblName[c.label]), 1440 + c.row * h, 15 * (c.row + 1));
    }
}

// The names are in the form's face, MS Sans Serif 8.25, in which the
// catalogue's longer names fit their column; a name still wider than its
// column ends at its last whole letter, never inside one.
TEST_F(PrintoutTest, NamesFitTheirColumnsOrEndAtAWholeLetter) {
    supportedarr[0][2] = QStringLiteral("Engine Coolant Temperature at startup");
    supportedarr[50][2] = QString(60, QLatin1Char('W'));
    ui->printerAnswers.push_back(true);
    frmPrint& p = thefrmPrint();
    const QFont face = kx::dialogFont(8.25);
    EXPECT_EQ(p.lblName[0]->font().family(), face.family());
    EXPECT_EQ(p.lblName[0]->font().pointSizeF(), 8.25);
    EXPECT_LE(p.lblName[0]->fontMetrics().horizontalAdvance(p.lblName[0]->text()), p.lblName[0]->width());
    EXPECT_EQ(p.lblName[50]->text(), QString(45, QLatin1Char('W')));  // the caption keeps 45

    // The too-wide name shows exactly the W's that fit whole: its image is
    // that of the label holding only those.
    QLabel* wide = p.lblName[50];
    int n = 45;
    while (n > 0 && wide->fontMetrics().horizontalAdvance(QString(n, QLatin1Char('W'))) > wide->width()) --n;
    ASSERT_LT(n, 45);
    ASSERT_GT(n, 0);
    const QImage cut = wide->grab().toImage();
    wide->setText(QString(n, QLatin1Char('W')));
    EXPECT_EQ(cut, wide->grab().toImage());
}

// The VIN line names the VIN in use: the vehicle's, or the one typed when
// the vehicle gave none; never the VIN entry box's own text.
TEST_F(PrintoutTest, TheVinLineNamesTheVinInUse) {
    const QString vin = QStringLiteral("1G1JC5444R7252367");
    const struct {
        const char* what;
        QString globVin, label, expected;
    } cases[] = {
        {"read from the vehicle", vin, vin, vin},
        {"typed by the user", QStringLiteral("VIN Not Detected"), QStringLiteral("1FTRX18W1XKA12345"),
         QStringLiteral("1FTRX18W1XKA12345")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        globVIN = c.globVin;
        theform1().lblVIN->setText(c.label);
        ui->printerAnswers.push_back(true);
        kx::unloadForm<frmPrint>();  // the page is laid out afresh when it loads
        kx::doEvents();
        const frmPrint& p = thefrmPrint();
        ASSERT_EQ(ui->count(kx::UiCallKind::PrintForm), 1);
        EXPECT_EQ(p.lblVIN->text(), QStringLiteral("List of supported parameters on vehicle: ") + c.expected);
        kx::unloadForm<frmPrint>();
        kx::doEvents();
        ui->clear();
    }
    globVIN.clear();
    theform1().lblVIN->setText(QStringLiteral("NOT DETECTED"));
}

TEST_F(PrintoutTest, CancelPrintsNothingAndSaysNothing) {
    int16_t key = 80;
    int16_t shift = 7;
    theform1().Form_KeyDown(key, shift);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(ui->count(kx::UiCallKind::PrinterDialog), 1);
    EXPECT_EQ(ui->count(kx::UiCallKind::PrintForm), 0);
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
    // The page lives for one printout only.
    kx::doEvents();
    EXPECT_FALSE(kx::isLoaded<frmPrint>());
}

}  // namespace
}  // namespace kxtest
