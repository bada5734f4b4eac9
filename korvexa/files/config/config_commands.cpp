// The configuration commands of the File menu (Open, Close, Save), the loader
// the connect workflow shares, and the state file.
#include "korvexa/files/config/config_commands.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QVariant>

#include <climits>

#include "korvexa/files/config/config_io.h"
#include "korvexa/files/config/config_redraw.h"
#include "korvexa/forms/connected_ui.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form5.h"
#include "korvexa/forms/form6.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/forms/page_placeholders.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/shell_state.h"
#include "korvexa/model/tables_model.h"
#include "korvexa/pages/gauges/gauge_pages.h"
#include "korvexa/pages/graphs/graph_pages.h"
#include "platform/runtime/folders.h"
#include "platform/runtime/regular_file.h"
#include "platform/runtime/textfile.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

QString CurrentConfigFile;
QString PreviousConfigFile;

namespace {

const QString kScratchName = QStringLiteral("file0001.swp");
// The state file's four lines hold a version, two paths and a VIN.
constexpr qint64 kStateFileLimit = 4 * (PATH_MAX + 2);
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

}  // namespace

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
    erase(gauge8last);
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
    // The graph axes' last values, as the tables' and gauges' above.
    erase(graphvalues);
    clearReadings();
}

namespace {

// Why a configuration file was refused.
enum class Refusal { None, Empty, Invalid, OtherVehicle };

// Reads and checks one configuration file. A file that cannot be read raises
// its run-time error; nothing of the configuration on screen is touched.
Refusal readAndCheck(const QString& path, ConfigRead& r) {
    if (path.isEmpty()) return Refusal::Empty;
    // Only a regular file, and no more of it than a section can hold: a pipe
    // or a device named here would otherwise hold the window or fill memory.
    bool more = false;
    const QByteArray bytes = kx::readRegularFile(path, maxConfigSectionSize(), &more);
    r = readConfigSection(bytes);
    // A configuration file ends with its last record: bytes beyond it were
    // added to the file, or its body was read out of step (a body of another
    // version than its version line says).
    if (r.ok && more) {
        r.ok = false;
        r.fault = QStringLiteral("is larger than a configuration can be");
    } else if (r.ok && r.end != bytes.size()) {
        r.ok = false;
        const qsizetype extra = bytes.size() - r.end;
        r.fault = QStringLiteral("%1 %2 the last record of its configuration, where a configuration file ends")
                      .arg(extra)
                      .arg(extra == 1 ? QStringLiteral("byte follows") : QStringLiteral("bytes follow"));
    }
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
    // The graph pages: the Graph Configure dialog filled from the page on
    // show, the stored items into its rows, the page on show prepared.
    const int g = f.SSTab4->Tab();
    if (g >= 0 && g < kPages) theForm5().fillFrom(g);
    displaygraphs();
    f.initgraph();
    f.CFGfile = path;
    haltflag = false;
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
            haltflag = true;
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
                    showInvalidConfiguration(path, r.fault);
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

QString stateFilePath() { return kx::stateFile(QStringLiteral("Korvexa.KXD")); }

StateFileLines readstatefile() {
    StateFileLines lines;
    const QString path = stateFilePath();
    // Only a regular file is read (a folder or a pipe in its place holds
    // nothing), and no more than four lines of a path's length each.
    // The two paths are names, kept as the bytes they are (regular_file.h).
    try {
        kx::TextFile s(path, kx::TextFile::Input, kStateFileLimit);
        for (QString* line : {&lines.version, &lines.logFile, &lines.configFile, &lines.vin}) {
            if (s.eof()) break;
            const bool name = line == &lines.logFile || line == &lines.configFile;
            *line = name ? kx::fileNameFromBytes(s.lineInputBytes()) : s.lineInput();
        }
    } catch (const kx::VbError&) {
        // Unreadable: what was read stands, the rest is empty.
    }
    return lines;
}

void rememberStateFile() {
    const StateFileLines state = readstatefile();
    lastLOGfile = state.logFile;
    lastCFGfile = state.configFile;
    theform1().CFGfile = lastCFGfile;
    lastVIN = state.vin;
}

void savestatefile() {
    kx::trap(QStringLiteral("M3 - 15 - "), [] {
        form1& f = theform1();
        const QString path = stateFilePath();
        // A state file that could not be read is replaced; a folder in its
        // place only when it is empty (rmdir refuses any other).
        const QFileInfo info(path);
        if (info.isDir())
            QDir().rmdir(path);
        else if (info.exists() && !info.isReadable())
            QFile::remove(path);
        const QString scratch = kx::programFolder() + QLatin1Char('/') + kScratchName;
        const QString cfg = f.CFGfile == scratch ? QString() : f.CFGfile;
        const QList<QByteArray> lines = {kConfigVersion.toUtf8(), kx::fileNameBytes(f.LOGfile),
                                         kx::fileNameBytes(cfg), vinInUse().toUtf8()};
        kx::writeLinesAtomically(path, lines, "\r\n");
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

std::vector<uint32_t> configurationCatalogue(const QString& path) {
    std::vector<uint32_t> codes;
    try {
        const ConfigRead r = parseConfigSection(kx::readRegularFile(path, maxConfigSectionSize()), QString());
        if (!r.ok || !r.image.hasSupported) return codes;
        for (uint32_t code : r.image.supportedarr)
            if (code != 0) codes.push_back(code);
    } catch (const kx::VbError&) {
        // Unreadable: no catalogue.
    }
    return codes;
}

void form1::mnuNewConfig_Click() {
    kx::trap(QStringLiteral("51 - "), [this] {
        if (cfgchanged && vehicleSession() && !SuppressSavePrompt) {
            if (kx::ui().msgBox(QStringLiteral("The configuration has changed, do you wish to save it?"),
                                kx::vbYesNo, QStringLiteral("Configuration Change")) == kx::vbYes)
                mnuSaveCFG_Click();
        }
        haltflag = true;
        delay(1);
        // The page model empties; every item shows in English units.
        erasePageModel();
        for (int s = 0; s < kGraphSlots; ++s) graphengmet[s] = 1.0;
        for (int p = 0; p < kPages; ++p)
            for (int r = 0; r < kTableRows; ++r) tableengmet[p][r] = 1.0;
        // No row holds an item, so no row has item help.
        for (int p = 0; p < kPages; ++p) {
            TablePageView::of(*this, p)->clear();
            TablePageView::of(*this, p)->helpButton()->setEnabled(false);
        }
        // Every gauge page goes back to four gauges.
        for (int p = 0; p < kPages; ++p) {
            setGaugeCount(p, QStringLiteral("4"));
            GaugesPerPage[p] = 4;
        }
        const double num_gauges = 4;
        for (int layout : {kGauge4PerPage, kGauge8PerPage}) {
            for (int s = 0; s < layout * kPages; ++s) {
                const GaugeSlotView v = *GaugeSlotView::of(*this, layout, s);
                v.clearTexts();
                v.helpButton()->setEnabled(false);
                if (num_gauges == layout) {
                    v.hideDials();
                    kx::setVisible(v.readout(), true);
                }
                const ItemRef item = *ItemRef::gauge(layout, s);
                item.units() = 1.0;
                *item.gaugeType() = 0;
            }
        }
        for (int s = 0; s < kGraphSlots; ++s) graphengmet[s] = 1.0;
        for (int i = 0; i < 2 * kGraphSlots; ++i) graphminmax[i] = -9999;
        for (kx::SSTab* t : {SSTab2, SSTab3, SSTab4})
            for (int p = 0; p < kPages; ++p) t->setTabCaption(p, QStringLiteral("User ID %1").arg(p + 1));
        resetGraphSettings(*this);
        // The placeholders of the empty pages.
        const QString placeholder = emptyPagePlaceholder();
        for (int p = 0; p < kPages; ++p) {
            TablePageView::of(*this, p)->setPlaceholder(placeholder);
            GaugePageView::of(*this, p)->slot(4, 0)->showPlaceholder(placeholder);
        }
        setWindowTitle(kStandardTitle);
        for (kx::SSTab* t : {SSTab1, SSTab2, SSTab3, SSTab4}) t->setTab(0);
        CFGfile.clear();
        savestatefile();
    });
}

void form1::mnuSaveCFG_Click() {
    kx::CommonDialog& d = theForm6().CommonDialog1;
    // A failure of the dialog, the dialog's Cancel included, ends the command
    // without a message and changes nothing.
    const bool shown = kx::trapSilently([] {
        showSaveWithExtension(QStringLiteral("All Files (*.*)|*.*|Korvexa\u00AE Configuration(*.kxc)|*.kxc"),
                              QStringLiteral("kxc"));
    });
    // The file name was emptied first: an empty one is a Cancel.
    if (!shown || d.FileName.isEmpty()) return;
    const QString path = d.FileName;
    kx::VbError error(0);
    if (!saveConfigFile(path, &error)) {
        // The old file stays as it was and the configuration counts as unsaved.
        kx::showStandardError(QStringLiteral("5 - "), error);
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
        d.ShowOpenCancelRaises();
        chosen = d.FileName;
    });
    if (!picked) {
        stoplogging = true;
        startlogging = false;
        return;
    }
    // A refused file leaves the live loop as it found it.
    const bool halted = haltflag;
    const QString current = CurrentConfigFile;
    const QString previous = PreviousConfigFile;
    PreviousConfigFile = CurrentConfigFile;
    CurrentConfigFile = chosen;
    if (loadConfiguration(chosen, true)) {
        setWindowTitle(captionFor(CurrentConfigFile));
        // The close inside the load wrote the state file before the file was
        // named: the next start remembers the file opened.
        savestatefile();
    } else {
        // A refused file leaves the configuration, its names and the caption
        // as they were.
        CurrentConfigFile = current;
        PreviousConfigFile = previous;
        haltflag = halted;
    }
    switch (SSTab1->Tab()) {
        case 1: realTable(); break;
        case 2: realGauge(); break;
        case 3: realGraph(); break;
        default: break;
    }
}

}  // namespace korvexa
