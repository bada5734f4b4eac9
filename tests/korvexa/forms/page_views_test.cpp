// The page views over the main window's controls and the control client's
// record decoding.
#include <QAction>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "korvexa/forms/connected_ui.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/forms/graph_views.h"
#include "korvexa/forms/quorin_client.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/model/connection_state.h"
#include "platform/controls/agauge.h"
#include "platform/controls/flexgrid.h"
#include "platform/controls/pesgoa.h"
#include "platform/runtime/vberror.h"
#include "tests/support/program_fixture.h"

namespace {

using namespace korvexa;
using namespace quorin_ids;

// Checks the views that hand out the main window's own controls by page and slot, and the client
// that turns a control call into a record. Each test starts the program first, so that the form's
// control arrays exist and can be compared with what a view returns by pointer. A view is looked
// up in three ways: of() gives nothing out of range, element() raises, and all() lists every page
// or slot in order. The last test replaces the fake control's handler and then reads back the
// calls it recorded.
class PageViewsTest : public kxtest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startProgram();
    }
};

TEST_F(PageViewsTest, ViewsOutsideTheirRangeAreNone) {
    EXPECT_FALSE(GaugeSlotView::of(4, 20));
    EXPECT_FALSE(GaugeSlotView::of(8, 40));
    EXPECT_FALSE(GaugeSlotView::of(5, 0));
    EXPECT_FALSE(GaugePageView::of(5));
    // A page of the four-gauge layout has positions 0 to 3 (20 slots over 5 pages), so position 4
    // is one past its end even though slot 4 exists on the next page.
    EXPECT_FALSE(GaugePageView::of(0)->slot(4, 4));
    EXPECT_FALSE(TablePageView::of(-1));
}

// Lookups that stand for indexing a control array raise what the array
// would (340) out of range, and give the indexed controls in range.
TEST_F(PageViewsTest, ElementLookupsRaiseAsTheControlArrays) {
    form1& f = theform1();
    // Gives the number of the error a lookup raises, or 0 when it raises none, so a lookup that
    // wrongly succeeds fails the comparison instead of passing unnoticed.
    auto error = [](auto lookup) {
        try {
            lookup();
        } catch (const kx::VbError& e) {
            return e.number();
        }
        return 0;
    };
    EXPECT_EQ(error([&] { GaugeSlotView::element(f, 4, 20); }), kx::vbErrControlArrayElement);
    EXPECT_EQ(error([&] { GaugeSlotView::element(f, 4, -1); }), kx::vbErrControlArrayElement);
    EXPECT_EQ(error([&] { GaugeSlotView::element(f, 8, 40); }), kx::vbErrControlArrayElement);
    EXPECT_EQ(error([&] { GraphPageView::element(f, 5); }), kx::vbErrControlArrayElement);
    EXPECT_EQ(error([&] { GraphPageView::element(f, -1); }), kx::vbErrControlArrayElement);
    EXPECT_EQ(GaugeSlotView::element(f, 4, 19).readout(), f.Label9[19]);
    EXPECT_EQ(GaugeSlotView::element(f, 8, 39).setupButton(), f.Command2[39]);
    EXPECT_EQ(GraphPageView::element(f, 4).setupButton(), f.Command4[4]);
}

TEST_F(PageViewsTest, EveryPageAndSlotInOrder) {
    form1& f = theform1();
    const auto tables = TablePageView::all(f);
    ASSERT_EQ(tables.size(), 5u);
    for (int p = 0; p < 5; ++p) {
        // Each table page owns two neighbouring grids: page 3 has 6 and 7, and grid(1) is the
        // second of them.
        EXPECT_EQ(tables[p].grid(1), f.MSHFlexGrid1[2 * p + 1]);
        EXPECT_EQ(GaugePageView::all(f)[p].countBox(), f.gaugeCountBox(p));
        EXPECT_EQ(GraphPageView::all(f)[p].graph(), f.Pesgoa1[p]);
    }
    for (const auto& [layout, count] : {std::pair{4, 20}, std::pair{8, 40}}) {
        const auto every = GaugeSlotView::all(f, layout);
        // Stops the test on a wrong count, since the loop below indexes up to count and would read
        // past a shorter list.
        ASSERT_EQ(int(every.size()), count);
        for (int s = 0; s < count; ++s) {
            EXPECT_EQ(every[s].slot(), s);
            EXPECT_EQ(every[s].helpButton(), layout == 4 ? f.Command6[s] : f.Command7[s]);
        }
    }
}

TEST_F(PageViewsTest, OneDisplayPerSlotAndTheSavedKindCodes) {
    form1& f = theform1();
    const GaugeSlotView v = *GaugeSlotView::of(8, 17);
    // Kind 3 is the temperature dial, kind 4 the multi-purpose dial.
    struct Case {
        int kind;
        kx::AGauge* shown;
        int saved;  // what hiding the slot records: 3 multi purpose, 4 temperature
    };
    // The kind shown and the code saved differ for the last two dials: 3 is saved as 4, and 4 as
    // 3. Kind 0 shows no dial but the readout label, and saves 0.
    for (const Case c : {Case{1, f.Tach2[17], 1}, Case{2, f.Speed2[17], 2}, Case{3, f.temp2[17], 4},
                         Case{4, f.Multi2[17], 3}, Case{0, nullptr, 0}}) {
        SCOPED_TRACE(c.kind);
        v.showKind(c.kind);
        // isHidden() gives the widget's own state; isVisible() would also be false while a parent
        // is not on show. For kind 0 the expected dial is null, so all four must be hidden.
        for (kx::AGauge* g : {f.Tach2[17], f.Speed2[17], f.temp2[17], f.Multi2[17]})
            EXPECT_EQ(!g->isHidden(), g == c.shown);
        EXPECT_EQ(!f.Label10[17]->isHidden(), c.shown == nullptr);
        // The code returned depends on the dial showing at that moment, so this has to follow the
        // checks above. It also leaves every dial hidden for the next kind.
        EXPECT_EQ(v.hideDials(), c.saved);
        for (kx::AGauge* g : {f.Tach2[17], f.Speed2[17], f.temp2[17], f.Multi2[17]}) EXPECT_TRUE(g->isHidden());
    }
}

TEST_F(PageViewsTest, TableRowsLandInTheirGrid) {
    form1& f = theform1();
    const TablePageView page = *TablePageView::of(3);
    // Row 14 of page 3 lands in row 1 of grid 7, the page's second grid. That fits 13 rows to a
    // grid counted from 0 (14 - 13 = 1), which makes 25 the last row and 26 the first that does
    // not exist.
    page.setRow(14, QStringLiteral("Engine Speed"), QStringLiteral("800 rpm"));
    EXPECT_EQ(f.MSHFlexGrid1[7]->TextMatrix(1, 0), "Engine Speed");
    EXPECT_EQ(f.MSHFlexGrid1[7]->TextMatrix(1, 1), "800 rpm");
    page.setRow(26, QStringLiteral("x"), QStringLiteral("y"));  // no such row: nothing happens
    page.clear();
    EXPECT_EQ(f.MSHFlexGrid1[7]->TextMatrix(1, 0), "");
}

TEST_F(PageViewsTest, ConnectedAndDisconnectedLooksMirrorEachOther) {
    form1& f = theform1();
    // The second true shows that connecting again undoes everything that disconnecting changed.
    for (bool on : {true, false, true}) {
        SCOPED_TRACE(on);
        kxtest::setConnection(on ? Connection::Connected : Connection::None);
        EXPECT_EQ(f.lblyesno->text(), on ? "YES" : "NO");
        EXPECT_EQ(f.mnuConnected->text(), on ? "Disconnect From Vehicle" : "Connect To Vehicle");
        EXPECT_EQ(f.cmdConnect->text(), on ? "CLICK HERE TO DISCONNECT" : "CLICK HERE TO CONNECT");
        EXPECT_EQ(f.mnuSetComPort->isEnabled(), !on);
        EXPECT_EQ(f.mnuOpenCFG->isEnabled(), on);
        EXPECT_EQ(f.SSTab1->TabEnabled(4), on);
        EXPECT_EQ(!f.connected->isHidden(), on);
        EXPECT_EQ(!f.unconnected->isHidden(), !on);
        // Apart from Command4, the last element of each array is taken (4, 19, 39), so a loop that
        // ends too early is noticed.
        EXPECT_EQ(f.Command3[4]->isEnabled(), on);
        EXPECT_EQ(f.Command4[0]->isEnabled(), on);
        EXPECT_EQ(f.Command1[19]->isEnabled(), on);
        EXPECT_EQ(f.Command2[39]->isEnabled(), on);
    }
}

TEST_F(PageViewsTest, DecodeTakesOnlyTheRecordOfItsOwnCall) {
    // A call that delivers six texts gives them by name, with its result.
    quorin.setHandler(DISPID_GetM22Data, [](std::vector<kxauto::Arg>& args) {
        // The record takes its fields by position: code from 0, name from 2, unit from 3, value
        // from 4 and raw from 5. Shifting one text would give every later field its neighbour's
        // content.
        kxtest::FakeQuorin::fillList(args[0].ref, {u"12", u"-2147483648", u"Engine Speed", u"rpm", u"800",
                                                   u"3200", u"", u"", u"", u""});
        return kxauto::MethodResult{0};
    });
    const Decoded d = quorinClient().decode(1, 12, false, 0);
    EXPECT_EQ(d.result, 0);
    ASSERT_TRUE(d.record);
    EXPECT_EQ(d.record->code, "12");
    EXPECT_EQ(d.record->name, "Engine Speed");
    EXPECT_EQ(d.record->unit, "rpm");
    EXPECT_EQ(d.record->value, "800");
    EXPECT_EQ(d.record->raw, "3200");
    // The index below is unsigned, so with fewer than two calls the subtraction would wrap around.
    ASSERT_GE(quorin.calls().size(), 2u);
    // EngOrMet must come directly before the last call. Its third argument carries decode's flag
    // as a number, 0 for false here and 1 for true in the second decode.
    const auto& engOrMet = quorin.calls()[quorin.calls().size() - 2];
    EXPECT_EQ(engOrMet.dispid, DISPID_EngOrMet);
    ASSERT_EQ(engOrMet.args.size(), 4u);
    EXPECT_EQ(engOrMet.args[0].i, 1);
    EXPECT_EQ(engOrMet.args[1].i, 12);
    EXPECT_EQ(engOrMet.args[2].i, 0);

    // A call that delivers nothing has no record, whatever came before.
    quorin.setHandler(DISPID_GetM22Data, [](std::vector<kxauto::Arg>&) { return kxauto::MethodResult{2}; });
    // The handler leaves the list untouched, so a record here could only be the one left from the
    // first decode. The result 2 still reaches the caller.
    const Decoded none = quorinClient().decode(1, 12, true, 5);
    EXPECT_EQ(none.result, 2);
    EXPECT_FALSE(none.record);
    EXPECT_EQ(quorin.calls()[quorin.calls().size() - 2].args[2].i, 1);
}

}  // namespace
