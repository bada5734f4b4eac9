// The freeze frame view: a click on a stored code that carries a hint reads
// its freeze frame or failure record through the control and shows one
// parameter record per row in Form14.
#include <QLabel>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/quorin_client.h"
#include "korvexa/forms/trouble_forms.h"
#include "korvexa/model/connection_state.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"


namespace korvexa {

void form1::MSHFlexGrid2_Click(int Index) {
    kx::HandlerScope scope(this);
    kx::trap(QStringLiteral("103 - "), [this, Index] {
        // Only the stored-code grid, only while connected.
        if (!vehicleConnected() || Index != 0) return;
        kx::MSHFlexGrid* grid = MSHFlexGrid2[0];
        const int r = grid->RowSel();
        // A listed code without a hint has nothing stored.
        if (grid->TextMatrix(r, 1).isEmpty()) {
            if (!grid->TextMatrix(r, 0).isEmpty())
                kx::ui().msgBox(QStringLiteral("No Freeze Frame or Failure Record data stored."), kx::vbOKOnly,
                                QStringLiteral("Freeze Frame or Failure Record"));
            return;
        }
        quorinClient().FrameIn(r);
        ResultList data;
        quorinClient().FreezeFrame(data, QString());
        // The elements up to the first empty one (or the end of the array),
        // whole records only. No array at all (nothing decoded) fails here.
        long long k = 0;
        data.item(0);
        const long long size = data.size();
        while (k < size && !data.item(k).isEmpty()) ++k;
        const long long rows = k / 6;
        for (long long j = 0; j <= rows - 1; ++j)
            for (int c = 0; c <= 5; ++c) kx::at(kx::at(ffdataarr, j), c) = data.item(6 * j + c);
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
        view.Label2->setText(grid->TextMatrix(r, 0));
        view.Show(1);
    });
}

void form1::mnuFreezeFrameData_Click() { theForm14().Show(1); }

}  // namespace korvexa
