// The scan tool search: the calls it makes, the texts it writes, and what it
// does when no tool answers or the answer is unusable.
#include <QLabel>
#include <QTimer>

#include "korvexa/connection/connection_state.h"
#include "korvexa/connection/findscantool.h"
#include "korvexa/connection/form21.h"
#include "korvexa/connection/scantool_text.h"
#include "korvexa/shell/form1.h"
#include "korvexa/shell/frmsplash.h"
#include "korvexa/shell/shell_state.h"
#include "tests/korvexa/program_fixture.h"

using namespace korvexa;
using namespace quorin_ids;
using kx::UiCallKind;

namespace {

TEST(ScanToolText, ModelFirmwareAndDate) {
    auto bytes = [](uint8_t model, uint8_t family, uint8_t f1, uint8_t f2, uint8_t f3, uint8_t m,
                    uint8_t d, uint8_t y) {
        const auto v = kxtest::identification(model, family, f1, f2, f3, m, d, y);
        IdentBytes b{};
        std::copy(v.begin(), v.end(), b.begin());
        return b;
    };
    EXPECT_EQ(scanToolModelText(bytes(0, 1, 0, 0, 0, 0, 0, 0)), "KX1");
    EXPECT_EQ(scanToolModelText(bytes(12, 2, 0, 0, 0, 0, 0, 0)), "KX12- 2");
    EXPECT_EQ(scanToolFirmwareText(bytes(0, 0, 1, 0, 5, 0, 0, 0)), "1.05");
    EXPECT_EQ(scanToolFirmwareText(bytes(0, 0, 2, 10, 3, 0, 0, 0)), "2.103");
    EXPECT_EQ(scanToolDateText(bytes(0, 0, 0, 0, 0, 12, 31, 1)), "12/31/01");
    EXPECT_EQ(scanToolDateText(bytes(0, 0, 0, 0, 0, 8, 1, 2)), "08/01/02");
    EXPECT_EQ(scanToolDateText(bytes(0, 0, 0, 0, 0, 8, 1, 102)), "08/01/102");
}

class FindScanToolTest : public kxtest::ProgramTest {};

TEST_F(FindScanToolTest, FoundWhileUnconnectedSearchesIdentifiesAndClosesTheLink) {
    startProgram();
    form1& f = theform1();
    EXPECT_EQ(quorin.dispids(), (std::vector<int32_t>{DISPID_GetComPort, DISPID_SetComPort, DISPID_GetKorvexa,
                                                      DISPID_GetKorvexa, DISPID_Disconnect}));
    EXPECT_EQ(comportmask, 256);
    EXPECT_EQ(f.KorvexaModel, 1);
    EXPECT_EQ(f.lblModelNum->text(), "KX12- 1");
    EXPECT_EQ(f.Label28->text(), "1.05");
    frmSplash& s = thefrmSplash();
    EXPECT_EQ(s.Label3->text(), "KX12- 1");
    EXPECT_EQ(s.Label4->text(), "1.05");
    EXPECT_EQ(s.Label5->text(), "08/01/02");
    EXPECT_EQ(ui->count(UiCallKind::ShowModal), 0);
}

TEST_F(FindScanToolTest, NotFoundOpensLostCommunicationDialogAndHidesSplash) {
    scanToolAbsent();
    QString reason;
    bool timerRunning = true;
    ui->modalActions.push_back([&](QWidget*) {
        reason = theForm21().Label1->text();
        timerRunning = thefrmSplash().Timer1->isActive();
    });
    startProgram();
    // The search, then the dialog's own activation (which closes the link and
    // looks at the ports).
    EXPECT_EQ(quorin.dispids(), (std::vector<int32_t>{DISPID_GetComPort, DISPID_SetComPort, DISPID_GetKorvexa,
                                                      DISPID_Disconnect, DISPID_GetComPort}));
    EXPECT_EQ(theform1().KorvexaModel, 9);
    ASSERT_EQ(ui->count(UiCallKind::ShowModal), 1);
    EXPECT_EQ(reason, "Unable To Find Korvexa\u00AE Scan Tool");
    EXPECT_FALSE(timerRunning);
    EXPECT_FALSE(thefrmSplash().Visible());
    EXPECT_EQ(aboutmode, 0.0);
    EXPECT_EQ(theform1().lblModelNum->text(), "");
}

TEST_F(FindScanToolTest, NotFoundInAboutModeKeepsTheLabels) {
    startProgram();
    scanToolAbsent();
    aboutmode = 1.0;
    findscantool();
    EXPECT_EQ(ui->count(UiCallKind::ShowModal), 0);
    EXPECT_EQ(theform1().lblModelNum->text(), "KX12- 1");
    EXPECT_EQ(aboutmode, 1.0);
}

TEST_F(FindScanToolTest, NoIdentificationListReportsAndEmptiesTheTexts) {
    startProgram();
    quorin.setIdentification({});
    findscantool();
    const kx::UiCall& box = ui->last(UiCallKind::MsgBox);
    EXPECT_EQ(box.title, "Korvexa\u00AE Error");
    EXPECT_TRUE(box.text.contains("M3 - 17 - ")) << box.text.toStdString();
    form1& f = theform1();
    EXPECT_EQ(f.lblModelNum->text(), "");
    EXPECT_EQ(f.Label28->text(), "");
    EXPECT_EQ(thefrmSplash().Label3->text(), "");
    EXPECT_EQ(thefrmSplash().Label5->text(), "");
}

}  // namespace
