// The freeze frame view: a click on a stored code that carries a hint reads
// its freeze frame or failure record through the control and shows one
// parameter record per row in Form14.
#include <QLabel>

#include <iterator>

#include "common/parameters.h"
#include "korvexa/connection/trouble_codes.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/quorin_client.h"
#include "korvexa/forms/trouble_forms.h"
#include "korvexa/model/connection_state.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"


namespace korvexa {

namespace {

const QString kTitle = QStringLiteral("Freeze Frame or Failure Record");
// The line after the records of a view whose module refused one of them.
const QString kFreezeRefused = QStringLiteral("Vehicle Refused Freeze Frame Request");

// Reads the records of stored row r and shows them.
void viewRow(int r) {
    kx::MSHFlexGrid* grid = theform1().MSHFlexGrid2[0];
    // A fully empty row gives nothing.
    if (grid->TextMatrix(r, 0).isEmpty() && grid->TextMatrix(r, 1).isEmpty()) return;
    // Rows that are not the list of the control's last reading (the
    // placeholder, a list not asked for, rows kept from before a reading the
    // car did not answer) say nothing of the car and ask it nothing.
    if (!storedListShown) {
        kx::ui().msgBox(QStringLiteral("Click [Read DTCs] to read this vehicle's trouble codes first."), kx::vbOKOnly,
                        kTitle);
        return;
    }
    // A listed code without a hint has nothing stored.
    if (grid->TextMatrix(r, 1).isEmpty()) {
        kx::ui().msgBox(QStringLiteral("No Freeze Frame or Failure Record data stored."), kx::vbOKOnly, kTitle);
        return;
    }
    ResultList data;
    bool refused = false;
    {
        VehicleExchange exchange;
        if (!exchange.owns()) return;
        freezeFrameRetry.reset();
        quorinClient().FrameIn(r);
        quorinClient().FreezeFrame(data, QString());
        // A car that did not answer: lost communication, and Retry asks again.
        const int32_t reply = quorinClient().GetVehicleReply();
        if (reply == kxcommon::ReplyNone) {
            freezeFrameRetry = r;
            reportNoAnswer();
            return;
        }
        // A refusal that left nothing to show is an answer without data: it
        // says nothing of what is stored, and the last view stays as it was.
        // Records the car did give (one parameter refused) are shown, and the
        // refusal told after them, as a list tells a refused request.
        refused = reply == kxcommon::ReplyRefused;
        if (refused && data.size() == 0) {
            kx::ui().msgBox(QStringLiteral("Vehicle refused the Freeze Frame or Failure Record request."),
                            kx::vbOKOnly, kTitle);
            return;
        }
    }
    // The elements up to the first empty one (or the end of the array),
    // whole records only. No array at all (nothing decoded) fails here.
    long long k = 0;
    data.item(0);
    const long long size = data.size();
    while (k < size && !data.item(k).isEmpty()) ++k;
    const long long rows = k / 6;
    // The view is replaced whole: the records of this one, nothing of an
    // earlier, longer one beyond them.
    for (long long j = 0; j <= rows - 1; ++j)
        for (int c = 0; c <= 5; ++c) kx::at(kx::at(ffdataarr, j), c) = data.item(6 * j + c);
    for (long long j = rows; j < (long long)std::size(ffdataarr); ++j)
        for (QString& c : ffdataarr[j]) c.clear();
    Form14& view = theForm14();
    kx::MSHFlexGrid* list = view.MSHFlexGrid1;
    list->setColWidth(0, 4000);
    list->setColWidth(1, 2500);
    for (long long j = 0; j <= rows - 1; ++j) {
        const int row = int(kx::subscript(j, 0, list->Rows() - 1));
        list->setTextMatrix(row, 0, ffdataarr[j][2]);
        list->setColAlignment(1, kx::flexAlignRightCenter);
        list->setTextMatrix(row, 1, ffdataarr[j][4] + QStringLiteral(" ") + ffdataarr[j][3]);
    }
    for (long long j = rows; j < list->Rows(); ++j)
        for (int c = 0; c < list->Cols(); ++c) list->setTextMatrix(int(j), c, QString());
    if (refused && rows < list->Rows()) list->setTextMatrix(int(rows), 0, kFreezeRefused);
    // The new view shows from its first record, wherever the last was scrolled.
    list->setTopRow(0);
    view.Label2->setText(grid->TextMatrix(r, 0));
    view.Show(1);
}

}  // namespace

void freezeFrameView(int row) {
    // A read or clear under way: a view from a nested handler is ignored.
    if (VehicleExchange::busy()) return;
    runTroubleCodeCommand([row] { kx::trap(QStringLiteral("103 - "), [row] { viewRow(row); }); });
}

void form1::MSHFlexGrid2_Click(int Index) {
    kx::HandlerScope scope(this);
    // Only the stored-code grid, only while connected.
    if (!vehicleConnected() || Index != 0) return;
    freezeFrameView(MSHFlexGrid2[0]->RowSel());
}

void form1::mnuFreezeFrameData_Click() { theForm14().Show(1); }

}  // namespace korvexa
