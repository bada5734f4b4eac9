// The configuration commands of the File menu (Open, Close, Save), the loader
// the connect workflow shares, and the state file.
#include "korvexa/files/config/config_commands.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QVariant>

#include "korvexa/connection/connection_state.h"
#include "korvexa/files/config/config_io.h"
#include "korvexa/files/config/config_redraw.h"
#include "korvexa/files/config/config_state.h"
#include "korvexa/live/live_state.h"
#include "korvexa/pages/gauges/gauges_model.h"
#include "korvexa/pages/graphs/graphs_model.h"
#include "korvexa/pages/tables/tables_model.h"
#include "korvexa/shell/form1.h"
#include "korvexa/shell/form6.h"
#include "platform/runtime/folders.h"
#include "platform/runtime/textfile.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

QString CurrentConfigFile;
QString PreviousConfigFile;

namespace {

const QString kScratchName = QStringLiteral("file0001.swp");
const QString kConfigTitle = QStringLiteral("Configuration file invalid");

// The window caption for a configuration path: the program title alone for the
// bare scratch name, else the upper-cased path, three blanks and the title.
QString captionFor(const QString& path) {
    if (path == kScratchName) return kStandardTitle;
    return path.toUpper() + QStringLiteral("   ") + kStandardTitle;
}

// Erasing an array: 0 in every number, "" in every text; the shape stays.
void erase(double& v) { v = 0; }
void erase(QString& v) { v.clear(); }
template <class T, std::size_t N>
void erase(T (&a)[N]) {
    for (T& e : a) erase(e);
}

// Empties the page model as a close does.
void erasePageModel() {
    erase(tableitems);
    erase(tablecells);
    erase(tablelast);
    erase(tableengmet);
    erase(tablelimits);
    erase(tablesounds);
    erase(tablerowused);
    erase(griditemrow);
    erase(gauge4items);
    erase(gauge8items);
    erase(gauge4cells);
    erase(gauge8cells);
    erase(gauge4last);
    erase(gauge4limits);
    erase(gauge8limits);
    erase(gauge4sounds);
    erase(gauge8sounds);
    erase(gauge4engmet);
    erase(gauge8engmet);
    erase(gauge4type);
    erase(gauge8type);
    erase(gauge4savetype);
    erase(gauge8savetype);
    erase(gauge4itemrow);
    erase(gauge8itemrow);
    erase(GaugesPerPage);
    erase(graphitems);
    erase(graphnames);
    erase(graphminmax);
}

// Why a configuration file was refused.
enum class Refusal { None, Empty, Invalid, OtherVehicle };

// Reads and checks one configuration file. A file that cannot be read raises
// its run-time error; nothing of the configuration on screen is touched.
Refusal readAndCheck(const QString& path, ConfigRead& r) {
    if (path.isEmpty()) return Refusal::Empty;
    QFile file(path);
    if (!file.exists()) kx::raise(kx::vbErrFileNotFound);
    if (!file.open(QIODevice::ReadOnly)) kx::raise(kx::vbErrPathFileAccess);
    const QByteArray bytes = file.readAll();
    file.close();
    r = readConfigSection(bytes);
    ungetvin(r);
    if (!ConfigValid) return Refusal::Invalid;
    if (!ConfigVinMatch) return Refusal::OtherVehicle;
    return Refusal::None;
}

// Closes the configuration and shows the checked section on every page.
void showLoaded(const ConfigRead& r, const QString& path, bool askToSave) {
    form1& f = theform1();
    const bool suppressed = SuppressSavePrompt;
    if (!askToSave) SuppressSavePrompt = true;
    f.mnuNewConfig_Click();
    SuppressSavePrompt = suppressed;
    f.setWindowTitle(captionFor(path));
    FileNum = 3;
    // After the close every gauge page has four gauges.
    readConfigBody(r, 4);
    loadredraw::redrawAll();
    // The graph pages' Configure transfer and preparation are not built yet.
    f.CFGfile = path;
    haltflag = 0.0;
}

// The loader: path first, then once the fallback when the file was made for
// another vehicle. Answers true when a configuration was loaded. A refused
// file leaves the configuration on screen as it was; only an accepted file
// closes it (askToSave: with the close's save prompt).
bool loadConfiguration(const QString& firstPath, bool askToSave) {
    form1& f = theform1();
    const QString caption = f.windowTitle();
    bool loaded = false;
    kx::trap(QStringLiteral("9 - "), [&] {
        QString path = firstPath;
        for (int attempt = 0; attempt < 2; ++attempt) {
            haltflag = 1.0;
            FileNum = 3;
            if (attempt == 1) {
                path = PreviousConfigFile;
                CurrentConfigFile = path;
            }
            ConfigRead r;
            switch (readAndCheck(path, r)) {
                case Refusal::Empty:
                    return;
                case Refusal::Invalid:
                    kx::ui().msgBox(kInvalidConfigMessage, kx::vbOKOnly, kConfigTitle);
                    return;
                case Refusal::OtherVehicle:
                    kx::ui().msgBox(QStringLiteral("Configuration does not match vehicle"), kx::vbOKOnly,
                                    kConfigTitle);
                    f.setWindowTitle(CurrentConfigFile == kScratchName ? kStandardTitle
                                                                       : captionFor(PreviousConfigFile));
                    continue;
                case Refusal::None:
                    showLoaded(r, path, askToSave);
                    loaded = true;
                    return;
            }
        }
    });
    SuppressSavePrompt = false;
    if (!loaded) f.setWindowTitle(caption);
    return loaded;
}

}  // namespace

void savestatefile() {
    kx::trap(QStringLiteral("M3 - 15 - "), [] {
        form1& f = theform1();
        const QString scratch = kx::programFolder() + QLatin1Char('/') + kScratchName;
        const QString cfg = f.CFGfile == scratch ? QString() : f.CFGfile;
        const QString vin = (globVIN.isEmpty() || globVIN == QLatin1String("VIN Not Detected"))
                                ? f.lblVIN->text()
                                : globVIN;
        kx::writeLinesAtomically(kx::stateFile(QStringLiteral("Korvexa.KXD")),
                                 {kConfigVersion, f.LOGfile, cfg, vin}, QStringLiteral("\r\n"));
    });
}

void Openfile2(QString& file) {
    form1& f = theform1();
    file = f.CFGfile;
    if (file.isEmpty()) {
        // Nothing named: the configuration is closed and nothing is read.
        SuppressSavePrompt = true;
        f.mnuNewConfig_Click();
        SuppressSavePrompt = false;
        return;
    }
    // A refused file is not kept as the current configuration.
    if (!loadConfiguration(file, false)) f.CFGfile.clear();
}

void form1::mnuNewConfig_Click() {
    kx::trap(QStringLiteral("51 - "), [this] {
        // 1. Save prompt.
        if (cfgchanged && lblyesno->text() == QLatin1String("YES") && !SuppressSavePrompt) {
            if (kx::ui().msgBox(QStringLiteral("The configuration has changed, do you wish to save it?"),
                                kx::vbYesNo, QStringLiteral("Configuration Change")) == kx::vbYes)
                mnuSaveCFG_Click();
        }
        // 2
        haltflag = 1.0;
        delay(1);
        // 3
        erasePageModel();
        for (int s = 0; s < 20; ++s) graphengmet[s] = 1.0;
        for (int p = 0; p < 5; ++p)
            for (int r = 0; r < 26; ++r) tableengmet[p][r] = 1.0;
        // 4
        for (int g = 0; g < 10; ++g)
            for (int r = 0; r < 13; ++r) {
                MSHFlexGrid1[g]->setTextMatrix(r, 0, QString());
                MSHFlexGrid1[g]->setTextMatrix(r, 1, QString());
            }
        // 5. Every gauge page goes back to four gauges (the selectors' page
        // layout comes with the gauge pages).
        for (int p = 0; p < 5; ++p) {
            gaugeCountBox(p)->setCurrentText(QStringLiteral("4"));
            GaugesPerPage[p] = 4;
        }
        const double num_gauges = 4;
        // 6
        for (int s = 0; s < 20; ++s) {
            Label3[s]->setText(QString());
            Label9[s]->setText(QString());
            Command6[s]->setEnabled(false);
            if (num_gauges == 4) {
                kx::setVisible(Tachometer[s], false);
                kx::setVisible(Speedometer[s], false);
                kx::setVisible(Temperature[s], false);
                kx::setVisible(MultiPurpose[s], false);
                kx::setVisible(Label9[s], true);
            }
            gauge4engmet[s] = 1.0;
            graphengmet[s] = 1.0;
            gauge4type[s] = 0;
        }
        // 7
        for (int s = 0; s < 40; ++s) {
            Label4[s]->setText(QString());
            Label10[s]->setText(QString());
            Command7[s]->setEnabled(false);
            if (num_gauges == 8) {
                kx::setVisible(Tach2[s], false);
                kx::setVisible(Speed2[s], false);
                kx::setVisible(temp2[s], false);
                kx::setVisible(Multi2[s], false);
                kx::setVisible(Label10[s], true);
            }
            gauge8engmet[s] = 1.0;
            graphminmax[s] = -9999;
            gauge8type[s] = 0;
        }
        // 8
        for (kx::SSTab* t : {SSTab2, SSTab3, SSTab4})
            for (int p = 0; p < 5; ++p) t->setTabCaption(p, QStringLiteral("User ID %1").arg(p + 1));
        // 9
        resetGraphSettings(*this);
        // 10 was done with the erase.
        // 11. Placeholders.
        QString placeholder;
        if (lblyesno->text() == QLatin1String("YES")) placeholder = QStringLiteral("Click (Setup) to add parameters");
        else if (lblyesno->text() == QLatin1String("NO")) placeholder = QStringLiteral("Press (F8) to connect");
        if (!placeholder.isEmpty()) {
            for (int p = 0; p < 5; ++p) {
                MSHFlexGrid1[2 * p]->setTextMatrix(0, 0, placeholder);
                QFont font = Label9[4 * p]->font();
                font.setPointSizeF(12);
                Label9[4 * p]->setFont(font);
                Label9[4 * p]->setText(placeholder);
            }
        }
        // 12-13
        setWindowTitle(kStandardTitle);
        for (kx::SSTab* t : {SSTab1, SSTab2, SSTab3, SSTab4}) t->setTab(0);
        // 14
        CFGfile.clear();
        savestatefile();
    });
}

void form1::mnuSaveCFG_Click() {
    kx::CommonDialog& d = theForm6().CommonDialog1;
    // A failure of the dialog, the dialog's Cancel included, ends the command
    // without a message and changes nothing.
    const bool shown = kx::trapSilently([&d] {
        d.FileName.clear();
        d.Filter = QStringLiteral("All Files (*.*)|*.*|Korvexa\u00AE Configuration(*.kxc)|*.kxc");
        d.FilterIndex = 2;
        d.Flags = 42;
        d.ShowSave();
    });
    // The file name was emptied first: an empty one is a Cancel.
    if (!shown || d.FileName.isEmpty()) return;
    const QString path = d.FileName;
    if (!saveConfigFile(path)) {
        // The old file stays as it was and the configuration counts as unsaved.
        kx::showStandardError(QStringLiteral("5 - "), kx::VbError(kx::vbErrPathFileAccess));
        return;
    }
    CFGfile = path;
    cfgchanged = false;
    setWindowTitle(captionFor(CFGfile));
    savestatefile();
}

void form1::mnuOpenCFG_Click() {
    kx::CommonDialog& d = theForm6().CommonDialog1;
    QString chosen;
    // The dialog comes first: a Cancel closes nothing. Cancel is told apart
    // through the cancel-error setting, which is put back as it was.
    const bool picked = kx::trapSilently([&] {
        d.Filter = QStringLiteral("Config Files (*.kxc)|*.kxc");
        d.FilterIndex = 1;
        d.Flags = 42;
        const bool cancelError = d.CancelError;
        d.CancelError = true;
        try {
            d.ShowOpen();
        } catch (...) {
            d.CancelError = cancelError;
            throw;
        }
        d.CancelError = cancelError;
        chosen = d.FileName;
    });
    if (!picked) {
        stoplogging = true;
        startlogging = false;
        return;
    }
    const QString current = CurrentConfigFile;
    const QString previous = PreviousConfigFile;
    PreviousConfigFile = CurrentConfigFile;
    CurrentConfigFile = chosen;
    if (loadConfiguration(chosen, true)) {
        setWindowTitle(captionFor(CurrentConfigFile));
    } else {
        // A refused file leaves the configuration, its names and the caption
        // as they were.
        CurrentConfigFile = current;
        PreviousConfigFile = previous;
    }
    switch (SSTab1->Tab()) {
        case 1: realTable(); break;
        case 2: realGauge(); break;
        case 3: realGraph(); break;
        default: break;
    }
}

}  // namespace korvexa
