// Common dialog through the scripted service, and system information.
#include "platform/controls/commondialog.h"
#include "platform/controls/sysinfo.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using namespace kx;

// Drives the common dialog and the system information without a screen. The scripted service
// stands in for the user: a test queues answers, shows a dialog, then looks at what the dialog
// object kept and at the call that the service recorded. A dialog shown with no answer queued
// counts as cancelled. The system information test instead replaces metrics through free
// functions, whose settings outlast the objects reading them, so it takes each one back.
TEST(CommonDialogTest, FileDialogsTakeTheChoiceAndKeepTheirSettings) {
    auto ui = installScriptedUi();
    CommonDialog cd;
    cd.setProperty(DISPID_CDL_MaxFileSize, 260);
    cd.FileName = "";
    cd.Filter = "All Files (*.*)|*.*|Korvexa\u00AE Configuration(*.kxc)|*.kxc";
    cd.FilterIndex = 2;
    cd.Flags = 42;
    ui->answerFileDialog("*.kxc", "/home/u/trip.kxc");
    cd.ShowSave();
    EXPECT_EQ(cd.FileName, "/home/u/trip.kxc");
    EXPECT_EQ(cd.FileTitle, "trip.kxc");
    // Read this before the next dialog is shown, because last() then gives a later call.
    const UiCall& call = ui->last(UiCallKind::FileDialog);
    EXPECT_TRUE(call.flag);
    EXPECT_EQ(call.extra, cd.Filter);
    EXPECT_EQ(call.number, 42);

    // Cancel without CancelError: nothing changes; with it: error 32755.
    cd.ShowOpen();
    // The only queued answer went to ShowSave, so this ShowOpen was cancelled.
    EXPECT_EQ(cd.FileName, "/home/u/trip.kxc");
    EXPECT_EQ(ui->last(UiCallKind::FileDialog).text, "/home/u/trip.kxc");  // preset kept
    cd.CancelError = true;
    try {
        cd.ShowOpen();
        // Reached only when the cancelled dialog returns without raising.
        ADD_FAILURE();
    } catch (const VbError& e) {
        EXPECT_EQ(e.number(), cdlCancel);
    }
    // A path longer than the maximum file-name length is refused.
    cd.setProperty(DISPID_CDL_MaxFileSize, 10);
    // This path has 21 characters against a limit of 10. The refusal leaves the earlier FileName
    // in place.
    ui->answerFileDialog("*.kxc", "/a/very/long/path.kxc");
    EXPECT_THROW(cd.ShowOpen(), VbError);
    EXPECT_EQ(cd.FileName, "/home/u/trip.kxc");
    EXPECT_EQ(cd.property(DISPID_CDL_MaxFileSize).toInt(), 10);
    EXPECT_THROW(cd.setProperty(99, 1), VbError);
}

// A name saved without an extension gets DefaultExt; a name with one, a
// folder, an Open, or no DefaultExt leave it as chosen.
TEST(CommonDialogTest, ASavedNameWithoutExtensionGetsTheDefaultExtension) {
    auto ui = installScriptedUi();
    struct Case {
        bool save;
        const char* ext;
        const char* chosen;
        const char* name;
    };
    // The dot in /home/u.d belongs to the folder, so trip still gets .csv. /tmp has no dot either
    // and stays as it is because it names a folder, which its text does not show, so that case
    // counts on /tmp being there.
    const Case cases[] = {
        {true, "kxc", "/home/u/myconf", "/home/u/myconf.kxc"},
        {true, "kxc", "/home/u/myconf.old", "/home/u/myconf.old"},
        {true, "csv", "/home/u.d/trip", "/home/u.d/trip.csv"},
        {true, "", "/home/u/myconf", "/home/u/myconf"},
        {true, "kxl", "/tmp", "/tmp"},
        {false, "kxc", "/home/u/myconf", "/home/u/myconf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        // A new dialog for each case, so no name or extension carries over.
        CommonDialog cd;
        cd.DefaultExt = QLatin1String(c.ext);
        ui->answerFileDialog(c.save ? "Save As" : "Open", QLatin1String(c.chosen));
        if (c.save) cd.ShowSave();
        else cd.ShowOpen();
        EXPECT_EQ(cd.FileName, QLatin1String(c.name));
        EXPECT_EQ(cd.FileTitle, QFileInfo(QLatin1String(c.name)).fileName());
    }
    // The length limit applies to the name with its extension.
    CommonDialog cd;
    cd.DefaultExt = "kxc";
    cd.setProperty(DISPID_CDL_MaxFileSize, 10);
    // /tmp/abcde has exactly 10 characters and would fit, but with .kxc it has 14. The limit is
    // therefore checked after the extension is added, and the refused name is not stored.
    ui->answerFileDialog("Save As", "/tmp/abcde");
    EXPECT_THROW(cd.ShowSave(), VbError);
    EXPECT_TRUE(cd.FileName.isEmpty());
}

TEST(CommonDialogTest, PrinterAndHelp) {
    auto ui = installScriptedUi();
    CommonDialog cd;
    cd.CancelError = true;
    cd.Orientation = cdlLandscape;
    // No printer answer is queued yet, so this is a cancel, which raises because CancelError is
    // set. The orientation still reached the service.
    EXPECT_THROW(cd.ShowPrinter(), VbError);
    EXPECT_EQ(ui->last(UiCallKind::PrinterDialog).number, cdlLandscape);
    ui->printerAnswers = {true};
    EXPECT_TRUE(cd.ShowPrinter());

    cd.HelpFile = "/opt/korvexa/Korvexa.hlp";
    cd.setProperty(DISPID_CDL_HelpContext, 10);
    cd.HelpCommand = cdlHelpContext;
    cd.ShowHelp();
    const UiCall& help = ui->last(UiCallKind::ShowHelp);
    EXPECT_EQ(help.text, "/opt/korvexa/Korvexa.hlp");
    EXPECT_EQ(help.number, 10);
    // The help command travels as text in extra, while number holds the help context.
    EXPECT_EQ(help.extra, "1");
}

TEST(SysInfoTest, WorkAreaAndFontHeightAreOverridable) {
    // In twips: the work area starts 420 down and is 10980 high, which ends at 11400 on a screen
    // 11520 high.
    setScreenMetricsOverride(ScreenMetrics{0, 420, 15360, 10980, 15360, 11520});
    SysInfo info;
    EXPECT_FLOAT_EQ(info.property(DISPID_SYSINFO_WorkAreaHeight).toFloat(), 10980);
    EXPECT_FLOAT_EQ(info.property(DISPID_SYSINFO_WorkAreaWidth).toFloat(), 15360);
    EXPECT_FLOAT_EQ(info.property(DISPID_SYSINFO_WorkAreaTop).toFloat(), 420);
    EXPECT_THROW(info.property(1), VbError);
    EXPECT_DOUBLE_EQ(screenMetrics().screenHeight, 11520);
    // Without the override the values come from the machine running the test, so only a height
    // above 0 can be expected. The same SysInfo object sees the change, so it reads the metrics at
    // each call.
    setScreenMetricsOverride(std::nullopt);
    EXPECT_GT(info.property(DISPID_SYSINFO_WorkAreaHeight).toFloat(), 0);

    setDpiOverride(96);
    EXPECT_EQ(systemFontHeight(), 16);  // small fonts
    // The height grows with the DPI: 16 x 120 / 96 = 20.
    setDpiOverride(120);
    EXPECT_EQ(systemFontHeight(), 20);  // large fonts
    // 0 removes the DPI override, so the 17 below comes from the font height override alone.
    setDpiOverride(0);
    setSystemFontHeightOverride(17);
    EXPECT_EQ(systemFontHeight(), 17);
    setSystemFontHeightOverride(std::nullopt);
}
