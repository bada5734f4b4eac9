#include "korvexa/connection/trouble_codes.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "common/parameters.h"
#include "korvexa/connection/dtc_titles.h"
#include "korvexa/connection/neighbours.h"
#include "korvexa/forms/connected_ui.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form21.h"
#include "korvexa/forms/quorin_client.h"
#include "korvexa/forms/trouble_forms.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/live_state.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"


namespace korvexa {

namespace {

const QString kReadinessNotComplete = QStringLiteral("P1000 OBD Systems Readiness Test Not Complete");
// A list the control asked the car nothing for (nothing to ask over this
// vehicle's link): the page claims nothing about its codes.
const QString kStoredNotRead = QStringLiteral("Trouble Codes Not Read From This Vehicle");
const QString kPendingNotRead = QStringLiteral("Pending Trouble Codes Not Read From This Vehicle");
// A list the car refused in part or whole: an answer without data, which
// says nothing of the codes it did not give (no "no codes").
const QString kStoredRefused = QStringLiteral("Vehicle Refused Trouble Code Request");
const QString kPendingRefused = QStringLiteral("Vehicle Refused Pending Trouble Code Request");

// The clear's question, and what the page says when the car refuses it.
const QString kClearTitle = QStringLiteral("Clear DTC's and MIL");
const QString kClearRefused = QStringLiteral("The vehicle refused to clear its DTC's and MIL.");

// A failing title query of a pending code: the read ends through the DTC
// file handler.
struct DtcFileFailure {};

// A read or a clear is the command Retry repeats, not a freeze frame view.
void rememberCommand(DtcAction action) {
    dtcaction = action;
    freezeFrameRetry.reset();
}

// One row's text: the code, and its title when Main.dtc exists and the last
// query of the chain found a row. *failed is set when a query of the chain
// failed; the code then stands alone.
QString titledCode(const QString& code, TitleChain chain, bool* failed) {
    if (!dtcDatabaseExists()) return code;
    kx::DataControl& data = theForm18().Data1;
    data.DatabaseName = dtcDatabasePath();
    try {
        if (runTitleChain(data, chain, code, globVIN))
            return code + QStringLiteral(" ") + data.recordset().Fields(QStringLiteral("Title")).toString();
    } catch (const kx::VbError&) {
        if (failed) *failed = true;
    }
    return code;
}

// The rows each code grid has at start, and never fewer.
constexpr long long kCodeGridRows = 10;

// The grid cell (row, column), checked against the grid's rows.
void setCell(kx::MSHFlexGrid* grid, long long row, int col, const QString& text) {
    grid->setTextMatrix(int(kx::subscript(row, 0, grid->Rows() - 1)), col, text);
}

// What a reading shows in one code grid, kept until the read has been
// answered and then shown all at once. The grid takes as many rows as the
// reading needs (its codes and the page's line after them), never fewer than
// the ten it has at start; every cell of the columns the page writes is
// emptied first, so that nothing of an earlier, longer reading stays; the
// grid shows the reading from its first row. Each row is checked when it is
// set, so that showing them cannot fail half way.
class GridWrites {
public:
    GridWrites(kx::MSHFlexGrid* grid, int cols) : grid_(grid), cols_(cols) {}
    // The reading needs rows 0 to rows - 1.
    void setRows(long long rows) { rows_ = std::max(rows, kCodeGridRows); }
    void set(long long row, int col, const QString& text) {
        cells_.push_back({int(kx::subscript(row, 0, rows_ - 1)), col, text});
    }
    void apply() const {
        grid_->setRows(int(rows_));
        for (int row = 0; row < rows_; ++row)
            for (int col = 0; col < cols_; ++col) grid_->setTextMatrix(row, col, QString());
        for (const Cell& c : cells_) grid_->setTextMatrix(c.row, c.col, c.text);
        grid_->setTopRow(0);
    }

private:
    struct Cell {
        int row;
        int col;
        QString text;
    };
    kx::MSHFlexGrid* grid_;
    int cols_;
    long long rows_ = kCodeGridRows;
    std::vector<Cell> cells_;
};

}  // namespace

void reportNoAnswer(ToolSearch search) {
    lostCommunication(vehicleConnected() ? CommReason::LostCommunication : CommReason::NoCommunication, search);
}

void repeatTroubleCodeCommand() {
    form1& f = theform1();
    const std::optional<int> row = std::exchange(freezeFrameRetry, std::nullopt);
    if (row) {
        // The view is offered only while connected; the lamp is asked again
        // with it, as after every resumed connection.
        if (!vehicleConnected()) return;
        freezeFrameView(*row);
        if (vehicleConnected() && !kx::programEnding()) f.updatemil();
        return;
    }
    if (dtcaction == DtcAction::Read) f.ReReadDTC_Click();
    else f.ClearDTCMIL_Click();
}

void forgetTroubleCodes() {
    form1& f = theform1();
    for (kx::MSHFlexGrid* grid : f.MSHFlexGrid2) {
        grid->setRows(int(kCodeGridRows));
        for (int r = 0; r < grid->Rows(); ++r)
            for (int c = 0; c < grid->Cols(); ++c) grid->setTextMatrix(r, c, QString());
    }
    f.MSHFlexGrid2[0]->setTextMatrix(0, 0, QStringLiteral("Click [Read DTCs] Button to get DTCs"));
    dtcclassarr.clear();
    storedListShown = false;
    freezeFrameRetry.reset();
    for (auto& row : ffdataarr)
        for (QString& c : row) c.clear();
    kx::unloadForm<Form14>();
    milstate = 0;
    milReading = MilReading::None;
    showMil(f);
}

QString dtcHintText(const QString& dtcClass, int row) {
    if (dtcClass == QStringLiteral("1")) return QStringLiteral("Click For Freeze Frame Data");
    if (dtcClass == QStringLiteral("2"))
        // The row number as text with the blank of a non-negative number.
        return QStringLiteral("Click For Failure Record ") + (row >= 0 ? QStringLiteral(" ") : QString()) +
               QString::number(row);
    return QString();
}

// How many of a list's codes a read shows, and the page's line after them:
// a list not asked shows none; of a refused one every code the car gave
// before it refused stands, the line after them.
static int32_t listShown(int32_t reply, int32_t count, QString& end, const QString& notRead,
                         const QString& refused) {
    if (reply == kxcommon::ReplyNotAsked) {
        end = notRead;
        return 0;
    }
    if (reply == kxcommon::ReplyRefused) end = refused;
    return count;
}

bool readdtcs() {
    form1& f = theform1();
    kx::MSHFlexGrid* stored = f.MSHFlexGrid2[0];
    kx::MSHFlexGrid* pending = f.MSHFlexGrid2[1];
    ResultList classes, codes, pendingInfo, pendingTexts;
    int32_t count = 0;
    int32_t count2 = 0;
    bool communicated = true;
    // What the read shows, kept until both lists have been answered: a read
    // the car answered in part shows nothing of it. The stored grid uses
    // column 0 (code and title) and column 1 (hint), the pending grid column 0.
    GridWrites storedRows(stored, 2), pendingRows(pending, 1);
    // The class of each stored code read.
    QStringList classesRead;
    // The page's own line after a list's codes (in row 0 when there are
    // none): the list was not asked for, or the car refused it. Empty when
    // the list was read whole.
    QString storedEnd, pendingEnd;
    // No answer: the dialog, and the read ends with the grids as they were.
    auto noAnswer = [&](ToolSearch search = ToolSearch::NotMade) {
        communicated = false;
        reportNoAnswer(search);
    };
    // The stored list replaces the earlier one whole: codes and hints of
    // this reading, every row and row class beyond them empty.
    auto showStored = [&] {
        dtcclassarr = classesRead;
        storedRows.apply();
        // Rows 0 to count - 1 are the control's list, unless nothing was asked.
        storedListShown = storedEnd != kStoredNotRead && (count > 0 || storedEnd.isEmpty());
    };
    // A list's rows: its codes, and the page's line after them.
    auto rowsOf = [](int32_t n, const QString& end) { return (long long)n + (end.isEmpty() ? 0 : 1); };

    kx::trap(QStringLiteral("M3 - 14 - "), [&] {
        try {
            int32_t openingFamily = 0;

            stored->setColAlignment(0, kx::flexAlignLeftCenter);

            // Not connected: the page opens the link for the read.
            if (!vehicleConnected()) {
                const int32_t r = quorinClient().SetComPort();
                comportmask = r;
                openingFamily = r & 255;
                if (openingFamily == kxcommon::DecodeNoTool) return noAnswer(ToolSearch::FoundNone);
                if (neighbourForms().vinEntryText().isEmpty()) {
                    ResultList vin;
                    // A car that gives no answer to the VIN request gives none.
                    if (quorinClient().GetVIN(vin) != 0) return noAnswer();
                    const QString v = vin.item(0);
                    if (v != QStringLiteral("VIN not detected")) {
                        f.lblVIN->setText(v);
                        globVIN = v;
                    } else {
                        neighbourForms().showVinEntry();
                    }
                }
            }

            count = quorinClient().GetDTCs(classes);
            // The control's list is this reading's now, whatever the grid keeps.
            storedListShown = false;
            const int32_t storedReply = quorinClient().GetVehicleReply();
            if (storedReply == kxcommon::ReplyNone) return noAnswer();
            count = listShown(storedReply, count, storedEnd, kStoredNotRead, kStoredRefused);

            for (long long i = 0; i <= (long long)count - 1; ++i) classesRead.append(classes.item(i));
            storedRows.setRows(rowsOf(count, storedEnd));

            // Stored codes with their hints and titles.
            quorinClient().GetAndDisplayDTC(codes);
            if (count == 0 && storedEnd.isEmpty()) {
                storedRows.set(0, 0, codes.item(0));
            } else {
                const int32_t model = f.KorvexaModel;
                const TitleChain chain = model == 3                        ? TitleChain::Plain
                                         : (model == 2 || openingFamily == 2) ? TitleChain::ManufacturerF
                                                                              : TitleChain::Vin;
                for (long long i = 0; i != count; ++i) {
                    const QString& cls = classesRead[qsizetype(kx::subscript(i, 0, classesRead.size() - 1))];
                    storedRows.set(i, 1, dtcHintText(cls, int(i)));
                    // A failing query leaves this code without a title.
                    storedRows.set(i, 0, titledCode(codes.item(i), chain, nullptr));
                }
                if (!storedEnd.isEmpty()) storedRows.set(count, 0, storedEnd);
            }

            count2 = quorinClient().GetpDTCs(pendingInfo);
            const int32_t pendingReply = quorinClient().GetVehicleReply();
            if (!vehicleConnected()) quorinClient().Disconnect();
            if (pendingReply == kxcommon::ReplyNone) return noAnswer();
            count2 = listShown(pendingReply, count2, pendingEnd, kPendingNotRead, kPendingRefused);
            pendingRows.setRows(rowsOf(count2, pendingEnd));

            // Pending codes with their titles.
            quorinClient().GetAndDisplayPDTC(pendingTexts);
            if (count2 == 0 && pendingEnd.isEmpty()) {
                pendingRows.set(0, 0, pendingTexts.item(0));
            } else {
                const int32_t model = f.KorvexaModel;
                const TitleChain chain = (openingFamily == 2 || model == 2) ? TitleChain::ManufacturerF
                                         : model == 3                         ? TitleChain::ManufacturerC
                                                                              : TitleChain::Vin;
                for (long long i = 0; i != count2; ++i) {
                    bool failed = false;
                    const QString text = titledCode(pendingTexts.item(i), chain, &failed);
                    if (failed) throw DtcFileFailure{};
                    pendingRows.set(i, 0, text);
                }
                if (!pendingEnd.isEmpty()) pendingRows.set(count2, 0, pendingEnd);
            }

            showStored();
            pendingRows.apply();

            // The readiness code alone is shown as an empty list is: no hint
            // beside it (the rows after it are empty already). Codes that
            // follow it are the car's and stay, with its hint.
            if (count == 1 && storedEnd.isEmpty() && stored->TextMatrix(0, 0) == kReadinessNotComplete)
                setCell(stored, 0, 1, QString());
        } catch (const DtcFileFailure&) {
            // The DTC file handler: every code without its title, then the message.
            showStored();
            for (long long i = 0; i <= (long long)count - 1; ++i) setCell(stored, i, 0, codes.item(i));
            GridWrites bare(pending, 1);
            bare.setRows(rowsOf(count2, pendingEnd));
            for (long long i = 0; i <= (long long)count2 - 1; ++i) bare.set(i, 0, pendingTexts.item(i));
            if (!pendingEnd.isEmpty()) bare.set(count2, 0, pendingEnd);
            bare.apply();
            kx::ui().msgBox(QStringLiteral("DTC file not found"), kx::vbOKOnly, QStringLiteral("No DTC File"));
        }
    });
    return communicated;
}

// ---- the page's handlers on form1 ------------------------------------------------

void form1::ReReadDTC_Click() {
    // A read or clear under way: a second one from a nested handler is ignored.
    if (VehicleExchange::busy()) return;
    kx::HandlerScope scope(this);
    runTroubleCodeCommand([this] {
        VehicleExchange exchange;
        rememberCommand(DtcAction::Read);
        Form15& wait = theForm15();
        wait.setWindowTitle(QStringLiteral("Checking for Freeze Frame Data and DTC's."));
        wait.Label3->setText(QStringLiteral("Checking for Freeze Frame Data and DTC's."));
        kx::ui().setMousePointer(kx::vbHourglass);
        wait.Show();
        delay(1);
        if (kx::programEnding()) return;
        const bool communicated = readdtcs();
        if (kx::programEnding()) return;
        // A car that did not answer the read is not asked for its lamp.
        if (communicated) updatemil();
        kx::ui().setMousePointer(kx::vbDefault);
        kx::unloadForm<Form15>();
    });
}

// The lamp as the car answered. A poll the car did not answer, or that could
// not ask it (no open port, a link that reaches no car), claims neither.
void form1::updatemil() {
    const int32_t state = quorinClient().CheckMIL();
    if (quorinClient().GetVehicleReply() == kxcommon::ReplyAnswered) {
        milstate = state;
        milReading = MilReading::Current;
    } else {
        milReading = MilReading::None;
    }
    showMil(*this);
}

void form1::ClearDTCMIL_Click() {
    // A read or clear under way: a second one from a nested handler is ignored.
    if (VehicleExchange::busy()) return;
    kx::HandlerScope scope(this);
    runTroubleCodeCommand([] {
        rememberCommand(DtcAction::Clear);
        kx::unloadForm<form2>();
        theform2().Hide();
        theform2().Show(1);
    });
}

void form1::showdtcconfig() { theform3().Show(); }

void form1::mnuDTCcodes_Click() {
    kx::HandlerScope scope(this);
    SSTab1->setTab(4);
    ReReadDTC_Click();
}

void form1::mnuDTCs_Click() { SSTab1->setTab(4); }

void form2::yesclear_Click() {
    kx::HandlerScope scope(this);
    runTroubleCodeCommand([] {
        kx::trap(
            QStringLiteral("2 - 3 - "),
            [] {
                form1& f = theform1();
                bool refused = false;
                {
                    VehicleExchange exchange;
                    if (!exchange.owns()) return;
                    // Retry of a clear that fails clears again, however the
                    // question was reached.
                    rememberCommand(DtcAction::Clear);
                    // The question is answered: it goes, and the wait shows
                    // while the car is asked (with a silent car the clear
                    // tries for about half a minute).
                    kx::unloadForm<form2>();
                    Form15& wait = theForm15();
                    wait.setWindowTitle(QStringLiteral("Clearing DTC's and MIL."));
                    wait.Label3->setText(QStringLiteral("Clearing DTC's and MIL."));
                    wait.Label4->setText(QStringLiteral("Please Wait........"));
                    kx::ui().setMousePointer(kx::vbHourglass);
                    wait.Show();
                    f.delay(1);
                    if (kx::programEnding()) return;
                    if (!vehicleConnected()) quorinClient().SetComPort();
                    const int32_t cleared = quorinClient().ClearDTC();
                    const int32_t reply = quorinClient().GetVehicleReply();
                    // A clear the car did not answer as a clear (no answer,
                    // a bad one, or the reply to something else) cleared
                    // nothing; a refusal is told below.
                    if (reply == kxcommon::ReplyNone || (cleared != 0 && reply != kxcommon::ReplyRefused)) {
                        // Nothing was cleared: nothing is read as if it had
                        // been. The wait is over before the dialog.
                        kx::unloadForm<Form15>();
                        reportNoAnswer();
                        return;
                    }
                    if (!vehicleConnected()) quorinClient().Disconnect();
                    // A car that refused the clear is there and cleared
                    // nothing: the user is told so, and the read that follows
                    // shows the codes it still holds (and brings a tool
                    // switched for the clear back to the car's link).
                    if (reply == kxcommon::ReplyRefused) {
                        refused = true;
                        kx::unloadForm<Form15>();
                        kx::ui().setMousePointer(kx::vbDefault);
                        kx::ui().msgBox(kClearRefused, kx::vbOKOnly, kClearTitle);
                    }
                }
                if (kx::programEnding()) return;
                // The wait stays up until the read that follows ends it. A
                // car that cleared nothing has nothing to settle.
                if (!refused) f.delay(1);
                if (kx::programEnding()) return;
                // Opens the link again when needed, reads both lists, refreshes the MIL.
                f.ReReadDTC_Click();
                if (kx::programEnding()) return;
                f.updatemil();
            },
            kx::ErrorText::NumberOnly);
    });
}

}  // namespace korvexa
