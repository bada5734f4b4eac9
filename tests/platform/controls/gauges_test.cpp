// The analog gauge and the graph control models.
#include "platform/controls/agauge.h"
#include "platform/controls/pesgoa.h"
#include "platform/runtime/vberror.h"

#include <gtest/gtest.h>

using namespace kx;

TEST(AGaugeTest, DialPresets) {
    struct Case {
        GaugeDial dial;
        bool small;
        const char* caption;
        double max;
    } cases[] = {{GaugeDial::Tachometer, false, "RPM X 1000", 10},
                 {GaugeDial::Speedometer, false, "Vehicle Speed", 100},
                 {GaugeDial::Temperature, false, "Temperature", 320},
                 {GaugeDial::Temperature, true, "Temp", 320},
                 {GaugeDial::MultiPurpose, false, "Multi Purpose", 40}};
    for (const auto& c : cases) {
        AGauge g(nullptr, c.dial, c.small);
        EXPECT_EQ(g.Caption(), c.caption);
        EXPECT_EQ(g.model().Min(), 0);
        EXPECT_EQ(g.model().Max(), c.max);
    }
}

TEST(AGaugeTest, ValueCaptionSettingsAndCopyByIdentifier) {
    AGauge g(nullptr, GaugeDial::Speedometer);
    g.setProperty(DISPID_AGAUGE_Value, 2.35);
    EXPECT_DOUBLE_EQ(g.property(DISPID_AGAUGE_Value).toDouble(), 2.35);
    g.setProperty(DISPID_AGAUGE_Value, QStringLiteral(" 55.5 "));  // numeric text
    EXPECT_DOUBLE_EQ(g.Value(), 55.5);
    g.setValue(QStringLiteral("No Data"));  // not a number: the needle stays
    EXPECT_DOUBLE_EQ(g.Value(), 55.5);
    g.setProperty(DISPID_AGAUGE_Caption, QStringLiteral("Vehicle Speed (MPH)"));
    EXPECT_EQ(g.property(DISPID_AGAUGE_Caption).toString(), "Vehicle Speed (MPH)");
    g.setProperty(26, 341);
    g.setProperty(27, 19);
    g.setProperty(83, 8);
    EXPECT_EQ(g.model().displaySetting(26) + g.model().displaySetting(27), 360);
    EXPECT_EQ(g.property(83).toInt(), 8);
    EXPECT_EQ(g.model().displaySetting(99), 0);

    AGauge target(nullptr, GaugeDial::Speedometer, true);
    target.copyFrom(g);
    EXPECT_DOUBLE_EQ(target.Value(), 55.5);
    EXPECT_EQ(target.Caption(), "Vehicle Speed");  // only the value is copied
}

TEST(PesgoaTest, PropertiesByIdentifierWithIndicesAndTheOperationLog) {
    Pesgoa graph;
    graph.setProperty(DISPID_PESGOA_17, false);
    graph.setProperty(DISPID_PESGOA_14, false);
    graph.setProperty(190, {0}, -1);
    graph.setProperty(131, {QStringLiteral("0")}, -1);
    graph.setProperty(128, {1, 5}, 6.0);
    graph.call(112);
    graph.setProperty(DISPID_PESGOA_Title, QStringLiteral("Korvexa\u00AE Graph"));
    EXPECT_EQ(graph.property(DISPID_PESGOA_17), QVariant(false));
    EXPECT_TRUE(graph.model().hasProperty(190, {0}));
    EXPECT_FALSE(graph.model().hasProperty(190));
    EXPECT_EQ(graph.property(128, {1, 5}).toDouble(), 6.0);
    EXPECT_FALSE(graph.property(128, {1, 6}).isValid());
    const auto& log = graph.model().log();
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(log[0].dispid, 17);
    EXPECT_EQ(log[5].kind, PesgoaOp::Call);
    EXPECT_EQ(log[5].dispid, 112);
    graph.model().clearProperties();
    EXPECT_FALSE(graph.property(DISPID_PESGOA_Title).isValid());
    // QObject's named properties stay reachable.
    graph.setProperty("kxName", 3);
    EXPECT_EQ(graph.property("kxName").toInt(), 3);
}
