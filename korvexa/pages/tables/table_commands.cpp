// The row commands of the table popup: Configure Item opens the Configure
// Item dialog for the selected row, Delete Item takes the row's item off its
// page.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form4.h"
#include "korvexa/forms/form9.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/editing_state.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/tables_model.h"
#include "platform/controls/flexgrid.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

void form1::mnuConfigureItem_Click() {
    kx::trap(QStringLiteral("36 - "), [this] {
        nextform = NextForm::MainWindow;
        callmode = CallMode::TableRow;
        haltflag = true;
        form4& d = theform4();
        kx::setEnabled({d.Frame3, d.analog, d.digital}, false);
        theForm9().num_gauges = 0;
        // The row: grid MSndx when it belongs to the page on show, else the
        // page's left grid; a grid row outside 0-12 counts as 0.
        const std::optional<int> page = tablePageIndex(SSTab3->Tab());
        if (!page) return;
        int grid = 2 * *page;
        if (const std::optional<int> g = tableGridIndex(MSndx); g && *g / 2 == *page) grid = *g;
        const int row = tableGridRow(tablerow);
        const QString name = tableGrid(*this, grid)->TextMatrix(row, 0);
        if (!name.isEmpty())
            kx::setEnabled({d.Frame1, d.english, d.metric, d.Frame2, d.fast, d.medium, d.slow, d.Frame4, d.Label1,
                            d.Check1, d.Check2},
                           true);
        d.openItem(*ItemRef::tableGrid(grid, row));
        d.setWindowTitle(QStringLiteral("Configure Item - ") + name);
        d.Show();
    });
}

void form1::mnuDeleteItem_Click() {
    kx::trap(QStringLiteral("38 - "), [this] {
        cfgchanged = true;
        const std::optional<int> grid = tableGridIndex(SelectedGrid);
        if (!grid) return;
        getrownum(int16_t(*grid));
        // The cells and the model of the page that owns the grid change together.
        const ItemRef item = *ItemRef::tableGrid(*grid, tableGridRow(tablerow));
        if (!item.clearItem()) return;
        const TablePageView page = *TablePageView::of(*this, item.page());
        page.clearRow(item.index());
        page.helpButton()->setEnabled(false);
    });
}

}  // namespace korvexa
