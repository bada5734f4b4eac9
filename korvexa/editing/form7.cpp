/*
 * Switches every table row, gauge slot and graph axis between English and Metric in one step. The
 * OK handler turns the chosen option into a flag of 1.0 or 0.0, writes it over the unit arrays of
 * the page model, and sets the matching options of the Graph Configure dialog. It then has the
 * unit texts of the graph axes looked up again and ends by running that dialog's own OK handler.
 * Cancel only hides the window and leaves the model alone.
 */
#include "korvexa/forms/form7.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form5.h"
#include "korvexa/forms/quorin_client.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/numbers.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/tables_model.h"
#include "platform/runtime/dialog_font.h"
#include "platform/runtime/form_design.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

using kx::dialogFont;

// A 32-bit integer of a Double, none outside the range.
std::optional<int32_t> int32Of(double v) {
    // The test is written as a negated range so that a NaN, which fails both comparisons, is
    // turned away too. It comes before the rounding, so 2147483647.4 gives nothing although it
    // would round to a value that fits.
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) return std::nullopt;
    return int32_t(kx::clng(v));
}

// Selects English(i) or Metric(i) of the Graph Configure dialog for its four
// axes, each selection running the dialog's option handling for its page.
void selectGraphConfigureUnits(bool english) {
    Form5& d = theForm5();
    for (int a = 0; a < kGraphAxes; ++a) (english ? d.English[a] : d.Metric[a])->setChecked(true);
}

}  // namespace

Form7::Form7() {
    kx::makeFixedDialog(this, QStringLiteral("Form7"), QStringLiteral("English/Metric"), 4710, 3885);
    Label1 = kx::makeLabel(this, "Label1", QStringLiteral("Select Choice"), 960, 240, 2775, 375);
    Label1->setFont(dialogFont(12, true));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Option1 = kx::makeOption(this, "Option1", QStringLiteral("English"), 1680, 720, 1095, 375);
    Option1->setFont(dialogFont(9.75));
    Option2 = kx::makeOption(this, "Option2", QStringLiteral("Metric"), 1680, 1080, 1095, 495);
    Option2->setFont(dialogFont(9.75));
    // Neither option is preset.
    auto* group = new QButtonGroup(this);
    // A button group is exclusive by default, so checking one option unchecks the other. The OK
    // handler relies on this when it reads Option1 alone to tell English from Metric.
    group->addButton(Option1);
    group->addButton(Option2);
    Label3 = kx::makeLabel(this, "Label3", QStringLiteral("WARNING"), 0, 1800, 4695, 375);
    Label3->setFont(dialogFont(12, true));
    Label3->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label2 = kx::makeLabel(this, "Label2",
                           QStringLiteral("All Parameters in all Tables, all Gauges and all Graphs will change to "
                                          "either English or Metric."),
                           0, 2280, 4695, 495);
    Label2->setFont(dialogFont(8.25, true));
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label2->setWordWrap(true);
    Command1 = kx::makeButton(this, "Command1", QStringLiteral("OK"), 120, 3360, 855, 375);
    Command1->setFont(dialogFont(9.75));
    Command1->setDefault(true);
    Command2 = kx::makeButton(this, "Command2", QStringLiteral("Cancel"), 3600, 3360, 855, 375);
    Command2->setFont(dialogFont(9.75));
    connect(Command1, &QPushButton::clicked, this, [this] { kx::guard([this] { Command1_Click(); }); });
    connect(Command2, &QPushButton::clicked, this, [this] { kx::guard([this] { Command2_Click(); }); });
}

void Form7::Command1_Click() {
    kx::HandlerScope scope(this);
    kx::trap(QStringLiteral("7 - 1 - "), [this] {
        if (Option1->isChecked() || Option2->isChecked()) {
            // A change of the user's: closing or exiting asks to save it.
            cfgchanged = true;
            // 1.0 stands for English and 0.0 for Metric in all the unit arrays. With Option2
            // checked, the flag is 0.0 and the comparison below passes false, which selects the
            // Metric options.
            const double flag = Option1->isChecked() ? 1.0 : 0.0;
            // One loop fills two arrays, so graphengmet must have at least kGauge4Slots entries.
            for (int i = 0; i < kGauge4Slots; ++i) {
                gauge4engmet[i] = flag;
                graphengmet[i] = flag;
            }
            // The Graph Configure dialog's units of the graph page on show.
            selectGraphConfigureUnits(flag == 1.0);
            for (int i = 0; i < kGauge8Slots; ++i) gauge8engmet[i] = flag;
            for (int i = 0; i < kTableRows; ++i)
                for (int p = 0; p < kPages; ++p) tableengmet[p][i] = flag;
            // Every graph page's axes, not only the page on show.
            refreshGraphUnitTexts();
        }
        // These two steps stand outside the test above: OK with neither option checked changes no
        // unit flag here, yet still hides the window and runs the other dialog's OK.
        Hide();
        theForm5().OK_Click();
    });
}

void Form7::Command2_Click() {
    kx::HandlerScope scope(this);
    kx::trap(QStringLiteral("7 - 2 - "), [this] { Hide(); }, kx::ErrorText::NumberOnly);
}

// Qt calls this for the Escape key, so that way out takes the same path as the Cancel button.
void Form7::reject() { kx::guard([this] { Command2_Click(); }); }

Form7& theForm7() { return kx::formInstance<Form7>(); }

// Goes through all axes of all pages and replaces an axis's unit text only when its code and unit
// flag convert to integers and the client returns a record. Otherwise the old text stays.
void refreshGraphUnitTexts() {
    for (int p = 0; p < kPages; ++p)
        for (int a = 0; a < kGraphAxes; ++a) {
            const ItemRef item = *ItemRef::graph(p, a);
            if (item.code().isEmpty()) continue;
            const std::optional<double> code = numericValue(item.code());
            const std::optional<int32_t> c = code ? int32Of(*code) : std::nullopt;
            const std::optional<int32_t> u = int32Of(item.units());
            if (!c || !u) continue;
            const std::optional<double> rawValue = numericValue(item.raw());
            // A raw value that is not a number or does not fit becomes 0 instead of skipping the
            // axis, so its unit can still be looked up; 3000000000, for example, is passed as 0.
            const int32_t raw = rawValue ? int32Of(*rawValue).value_or(0) : 0;
            if (const std::optional<ParameterRecord> r = quorinClient().decodeRecord(*u, *c, true, raw))
                *item.graphUnit() = r->unit;
        }
}

}  // namespace korvexa
