// Connect and disconnect: the link to the scan tool, the VIN (with the model
// switch and one retry, or typed in the VIN entry dialog), the configuration
// and VIN match on the first connect, the supported-parameter catalogue, the
// module information, the connected state and its inverse; and the COM port
// choice command.
#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <optional>

#include "common/quorin_ids.h"
#include "korvexa/catalogue/catalogue_model.h"
#include "korvexa/connection/connection_state.h"
#include "korvexa/connection/findscantool.h"
#include "korvexa/connection/form16.h"
#include "korvexa/connection/form21.h"
#include "korvexa/connection/frmcomselect.h"
#include "korvexa/connection/quorin_calls.h"
#include "korvexa/connection/trouble_forms.h"
#include "korvexa/files/config/config_commands.h"
#include "korvexa/files/config/config_state.h"
#include "korvexa/files/log/log_state.h"
#include "korvexa/live/live_state.h"
#include "korvexa/pages/graphs/graphs_model.h"
#include "korvexa/shell/form1.h"
#include "korvexa/shell/shell_state.h"
#include "platform/runtime/folders.h"
#include "platform/runtime/textfile.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

using namespace quorin_ids;

namespace korvexa {

bool connectedonce = false;

namespace {

const QString kYes = QStringLiteral("YES");
const QString kNo = QStringLiteral("NO");
const QString kNoVinRead = QStringLiteral("VIN not detected");
const QString kNoCommunication = QStringLiteral("No Communication With Vehicle");
const QString kNotConnectedText = QStringLiteral("Press (F8) to connect");
const QString kConnectedText = QStringLiteral("Click (Setup) to add parameters");

QString scratchPath() { return kx::programFolder() + QStringLiteral("/file0001.swp"); }
QString stateFilePath() { return kx::stateFile(QStringLiteral("Korvexa.KXD")); }

// Line 3 of the state file (lines 1, 2 and 4 are read and dropped). A file of
// fewer than four lines is a run-time error.
QString stateFileConfiguration() {
    kx::TextFile s(stateFilePath(), kx::TextFile::Input);
    s.lineInput();
    s.lineInput();
    const QString cfg = s.lineInput();
    s.lineInput();
    s.close();
    return cfg;
}

// The VIN line, the second text line of a configuration file.
QString configurationVinLine(const QString& path) {
    kx::TextFile c(path, kx::TextFile::Input);
    c.lineInput();
    const QString vin = c.lineInput();
    c.close();
    return vin;
}

bool namesExistingFile(const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

// The index of the first catalogue row, searched upward from row 0, whose code
// is empty. A catalogue whose 501 rows all hold a code is out of range.
double catalogueRowCount() {
    long long r = 0;
    while (!kx::at(supportedarr, r)[0].isEmpty()) ++r;
    return double(r);
}

void setFontSize(QLabel* l, double size) {
    QFont font = l->font();
    font.setPointSizeF(size);
    l->setFont(font);
}

// Double-clicks on the status pictures.
class DoubleClick : public QObject {
public:
    DoubleClick(QObject* parent, std::function<void()> action) : QObject(parent), action_(std::move(action)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonDblClick) {
            action_();
            return true;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> action_;
};

// The connect workflow. Run-time errors end it with "57." and the step number.
class Connect {
public:
    explicit Connect(form1& f) : f_(f) {}

    void run() {
        try {
            start();
        } catch (const kx::VbError& e) {
            kx::showStandardError(QStringLiteral("57.%1 - ").arg(step_), e);
        } catch (const std::exception& e) {
            kx::showStandardError(QStringLiteral("57.%1 - ").arg(step_), kx::VbError(51, QString::fromUtf8(e.what())));
        }
    }

private:
    void start() {
        f_.Timer1->stop();
        f_.lblyesno->setText(kYes);
        if (f_.CFGfile == scratchPath()) scratch();
        else normal();
    }

    // Back from playing a log after a realtime connection: the scratch
    // configuration brings the catalogue, so neither VIN nor scan is needed.
    void scratch() {
        f_.Label21->setText(QString());
        f_.Label23->setText(QString());
        SuppressSavePrompt = true;
        f_.mnuNewConfig_Click();
        f_.CFGfile = scratchPath();
        Openfile2(f_.CFGfile);
        SuppressSavePrompt = false;
        if (f_.CFGfile != scratchPath() && !f_.CFGfile.isEmpty())
            f_.setWindowTitle(kStandardTitle + QStringLiteral("   ") + QFileInfo(f_.CFGfile).fileName().toUpper());
        else
            f_.setWindowTitle(kStandardTitle);
        callQuorin(DISPID_SetComPort);
        connectedState();
    }

    // No scan tool, no VIN or no catalogue. Retry in the dialog connects
    // again, so the link is given free before the dialog shows.
    void showNoCommunication() {
        callQuorin(DISPID_Disconnect);
        theForm21().Label1->setText(kNoCommunication);
        f_.lblyesno->setText(kNo);
        theForm21().Hide();
        if (releaseLink) releaseLink();
        theForm21().Show(1);
    }

    int32_t openLink() {
        const int32_t r = callQuorin(DISPID_SetComPort);
        if (thefrmComSelect().optAutoFind->isChecked()) comportmask = r;
        return r;
    }

    void normal() {
        step_ = 1;
        for (int i = 0; i <= 5; ++i) f_.Command5[i]->setEnabled(false);
        Form15& wait = theForm15();
        wait.setWindowTitle(QStringLiteral("Checking for VIN."));
        wait.Label3->setText(QStringLiteral("Getting VIN"));
        wait.Label4->setText(QStringLiteral("Please Wait........"));
        haltflag = 0.0;

        const int32_t r = openLink();
        step_ = 2;
        if ((r & 0xFF) == 9) {
            showNoCommunication();
            return;
        }

        f_.lblyesno->setText(kYes);
        wait.Show();
        f_.delay(1);
        kx::ui().setMousePointer(kx::vbHourglass);
        ResultList vin;
        int32_t v = callQuorin(DISPID_GetVIN, {vin.ref()});

        if (v == 1) {
            const QString model = f_.lblModelNum->text();
            if (model == QStringLiteral("KX12- 1") || model == QStringLiteral("KX12- 2")) {
                callQuorin(DISPID_SwitchKorvexa, {kxauto::argI2(model == QStringLiteral("KX12- 1") ? 2 : 1)});
                callQuorin(DISPID_Disconnect);
                findscantool();
                openLink();
                v = callQuorin(DISPID_GetVIN, {vin.ref()});
            }
            if (v == 1) {
                showNoCommunication();
                theForm15().Hide();
                kx::ui().setMousePointer(kx::vbDefault);
                return;
            }
        }

        if (playstate == -1.0) {
            theForm15().Hide();
            kx::ui().setMousePointer(kx::vbDefault);
            return;
        }

        step_ = 3;
        const QString element0 = vin.item(0);
        if (element0 != kNoVinRead) {
            if (knownVin(element0)) return;
        } else {
            if (typedVin()) return;
        }
        catalogue();
    }

    // A VIN was read. True when the connect ended in the connected state.
    bool knownVin(const QString& element0) {
        if (!connectedonce && QFileInfo::exists(stateFilePath())) {
            lastCFGfile = stateFileConfiguration();
            f_.CFGfile = lastCFGfile;
            if (namesExistingFile(lastCFGfile)) {
                const QString vinLine = configurationVinLine(lastCFGfile);
                if (element0 == vinLine) {
                    f_.lblVIN->setText(vinLine.trimmed());
                    Openfile2(f_.CFGfile);
                    f_.setWindowTitle(lastCFGfile == QStringLiteral("file0001.swp")
                                          ? kStandardTitle
                                          : kStandardTitle + QStringLiteral("   ") + lastCFGfile.toUpper());
                    f_.lblVIN->setText(vinLine.trimmed());
                } else if (!vinLine.isEmpty()) {
                    kx::ui().msgBox(QStringLiteral("Current configuration does not match vehicle"), kx::vbOKOnly,
                                    QStringLiteral("Configuration Error ") + f_.CFGfile);
                    f_.CFGfile.clear();
                    savestatefile();
                }
            }
        }
        step_ = 4;
        if (!lastCFGfile.isEmpty() && element0 == f_.lblVIN->text()) {
            pidcnt = catalogueRowCount();
            globVIN = element0;
            connectedState();
            return true;
        }
        f_.lblVIN->setText(element0);
        f_.setWindowTitle(kStandardTitle);
        return false;
    }

    // The vehicle gave no VIN: the user types one. True when the connect ended
    // in the connected state.
    bool typedVin() {
        kx::ui().setMousePointer(kx::vbDefault);
        Form16& entry = theForm16();
        entry.VINtxt->setText(lastVIN);
        entry.Show(1);
        f_.delay(1);
        kx::ui().setMousePointer(kx::vbHourglass);
        if (f_.lblVIN->text() == kNoVinRead) return false;

        QString vinLine;
        if (QFileInfo::exists(stateFilePath())) {
            lastCFGfile = stateFileConfiguration();
            f_.CFGfile = lastCFGfile;
            if (lastCFGfile.isEmpty()) f_.mnuNewConfig_Click();
            if (namesExistingFile(lastCFGfile)) {
                vinLine = configurationVinLine(lastCFGfile);
                theForm16().VINtxt->setText(vinLine);
                if (f_.lblVIN->text() == vinLine.trimmed()) {
                    f_.lblVIN->setText(vinLine.trimmed());
                    Openfile2(f_.CFGfile);
                    f_.setWindowTitle(f_.CFGfile == scratchPath()
                                          ? kStandardTitle
                                          : kStandardTitle + QStringLiteral("   ") + f_.CFGfile.toUpper());
                    f_.lblVIN->setText(vinLine.trimmed());
                } else if (!vinLine.isEmpty()) {
                    kx::ui().msgBox(QStringLiteral("Current configuration does not match vehicle.  The default "
                                                   "configuration will be loaded."),
                                    kx::vbOKOnly, QStringLiteral("Configurating Error ") + f_.CFGfile);
                    f_.CFGfile.clear();
                    savestatefile();
                    f_.mnuNewConfig_Click();
                }
            }
        }
        step_ = 5;
        if (vinLine.trimmed() == f_.lblVIN->text()) {
            pidcnt = catalogueRowCount();
            connectedState();
            return true;
        }
        globVIN = f_.lblVIN->text();
        f_.setWindowTitle(kStandardTitle);
        return false;
    }

    void catalogue() {
        // An item list built in this run: the catalogue held is kept.
        if (!itemlistarr[0][0].isEmpty()) {
            pidcnt = catalogueRowCount();
            connectedState();
            return;
        }

        f_.mnuNewConfig_Click();
        Form15& wait = theForm15();
        wait.setWindowTitle(QStringLiteral("Checking for Supported Parameters."));
        wait.Label3->setText(QStringLiteral("Getting All Supported Parameters"));
        wait.Label4->setText(QStringLiteral("Please Wait........"));
        f_.delay(1);
        ResultList list;
        f_.KorvexaModel = callQuorin(DISPID_GetSupported, {list.ref()});
        kx::ui().setMousePointer(kx::vbDefault);
        theForm15().Hide();
        if (f_.KorvexaModel == 9) {
            showNoCommunication();
            return;
        }
        if (f_.KorvexaModel == 0) return;

        // Whole records only, at most the 500 rows the catalogue holds; the
        // rows past them are emptied so that two vehicles' catalogues never mix.
        list.item(0);  // a family reported without a list is an error
        long long n = 0;
        while (n < list.size() && !list.item(n).isEmpty()) ++n;
        const long long rows = std::min<long long>(n / 6, 500);
        pidcnt = double(rows);
        cfgchanged = true;
        step_ = 6;
        for (long long r = 0; r < rows; ++r)
            for (int c = 0; c <= 5; ++c) supportedarr[r][c] = list.item(6 * r + c);
        for (long long r = rows; r <= 500; ++r)
            for (int c = 0; c <= 5; ++c) supportedarr[r][c].clear();
        pidcnt = catalogueRowCount();
        connectedState();
    }

    void connectedState() {
        f_.cnt = 0;
        graphwidth = 1000;
        step_ = 7;
        PlaybackMode = false;
        globVIN = f_.lblVIN->text();

        f_.mnuSetComPort->setEnabled(false);
        for (QAction* a : {f_.mnuDTCs, f_.mnuOpenCFG, f_.mnuSaveCFG, f_.mnuNewConfig}) a->setEnabled(true);
        f_.connected->setVisible(true);
        f_.unconnected->setVisible(false);
        connectedonce = true;
        for (QAction* a : {f_.mnuLogFile, f_.mnuStartStop, f_.mnuPage->menuAction(), f_.mnuLog->menuAction(),
                           f_.mnuDTCcodes})
            a->setEnabled(true);
        f_.SSTab1->setTabEnabled(4, true);

        haltflag = 0.0;
        f_.exitbool = false;
        savestatefile();
        step_ = 8;

        f_.mnuConnected->setText(QStringLiteral("Disconnect From Vehicle"));
        f_.cmdConnect->setText(QStringLiteral("CLICK HERE TO DISCONNECT"));

        for (int i = 1; i <= 5; ++i) f_.Command5[i]->setEnabled(false);
        if (!f_.lbllogname->text().isEmpty()) f_.Command5[0]->setEnabled(true);
        else f_.Command5[6]->setEnabled(true);
        if (f_.SSTab1->Tab() == 0 || f_.SSTab1->Tab() == 4) f_.Command5[6]->setEnabled(false);

        if (!f_.Label21->text().isEmpty()) {
            f_.Label21->setText(QString());
            f_.Label23->setText(QString());
        }

        for (int i = 0; i < 5; ++i) {
            f_.Command3[i]->setEnabled(true);
            f_.Command4[i]->setEnabled(true);
            f_.Command8[i]->setEnabled(false);
        }
        for (int i = 0; i < 20; ++i) f_.Command1[i]->setEnabled(true);
        for (int i = 0; i < 40; ++i) f_.Command2[i]->setEnabled(true);

        ResultList info;
        callQuorin(DISPID_GetModuleInfo, {info.ref()});
        QStringList data;
        for (long long i = 0; i < info.size(); ++i) data << info.item(i);
        moduleData = data;
        step_ = 9;

        if (f_.lblyesno->text() == kYes) {
            for (int p = 0; p < 5; ++p) {
                kx::MSHFlexGrid* g = f_.MSHFlexGrid1[2 * p];
                const QString cell = g->TextMatrix(0, 0);
                if (cell == kNotConnectedText || cell.isEmpty()) g->setTextMatrix(0, 0, kConnectedText);
                for (QLabel* l : {f_.Label9[4 * p], f_.Label10[8 * p]}) {
                    if (l->text() == kNotConnectedText || l->text().isEmpty()) {
                        setFontSize(l, 12);
                        l->setText(kConnectedText);
                    }
                }
            }
        }

        theForm15().Hide();
        kx::ui().setMousePointer(kx::vbDefault);

        switch (f_.SSTab1->Tab()) {
            case 0:
                for (QAction* a : {f_.mnuChangeTabName, f_.mnuStartStop, f_.mnuAddItem, f_.mnuDeleteItems,
                                   f_.mnuConfigItem})
                    a->setEnabled(false);
                break;
            case 1: liveLoop(&form1::realTable); break;
            case 2: liveLoop(&form1::realGauge); break;
            case 3: liveLoop(&form1::realGraph); break;
            default: break;
        }
    }

    // The live loop runs inside the connect until it stops; the link is then
    // free for the commands run nested inside it (a trouble-code read, Retry).
    void liveLoop(void (form1::*loop)()) {
        if (releaseLink) releaseLink();
        (f_.*loop)();
    }

public:
    std::function<void()> releaseLink;

private:
    form1& f_;
    int step_ = 0;
};

}  // namespace

void form1::unconnected_DblClick() {
    kx::HandlerScope scope(this);
    // No nested connect: one started while a connect, a trouble-code read or a
    // clear is under way (a key, Retry, the button) is ignored.
    std::optional<VehicleExchange> exchange;
    exchange.emplace();
    if (!exchange->owns()) return;
    Connect c(*this);
    c.releaseLink = [&exchange] { exchange.reset(); };
    c.run();
}

void form1::connected_DblClick() {
    kx::HandlerScope scope(this);
    kx::trap(QStringLiteral("42 - "), [this] {
        callQuorin(DISPID_Disconnect);
        lblyesno->setText(kNo);
        mnuConnected->setText(QStringLiteral("Connect To Vehicle"));
        mnuSetComPort->setEnabled(true);
        cmdConnect->setText(QStringLiteral("CLICK HERE TO CONNECT"));
        mnuOpenCFG->setEnabled(false);

        connected->setVisible(false);
        connected2->setVisible(false);
        unconnected->setVisible(true);

        Command5[6]->setEnabled(false);
        mnuOpenLog->setEnabled(true);
        for (QAction* a : {mnuOpenCFG, mnuSaveCFG, mnuNewConfig, mnuLogFile, mnuStartStop}) a->setEnabled(false);
        SSTab1->setTabEnabled(4, false);
        for (QAction* a : {mnuAddItem, mnuDeleteItems, mnuConfigItem}) a->setEnabled(false);

        for (int i = 0; i < 5; ++i) {
            Command3[i]->setEnabled(false);
            Command4[i]->setEnabled(false);
        }
        for (int i = 0; i < 20; ++i) Command1[i]->setEnabled(false);
        for (int i = 0; i < 40; ++i) Command2[i]->setEnabled(false);

        if (lblyesno->text() == kNo) {
            for (int p = 0; p < 5; ++p) {
                kx::MSHFlexGrid* g = MSHFlexGrid1[2 * p];
                const QString cell = g->TextMatrix(0, 0);
                if (cell.isEmpty() || cell == kConnectedText) g->setTextMatrix(0, 0, kNotConnectedText);
                QLabel* l = Label9[4 * p];
                if (l->text().isEmpty() || l->text() == kConnectedText) {
                    setFontSize(l, 12);
                    l->setText(kNotConnectedText);
                }
            }
        }
        haltflag = 1.0;
    });
}

void form1::connected2_DblClick() {
    kx::HandlerScope scope(this);
    kx::trap(QStringLiteral("29 - "), [this] { connected_DblClick(); });
}

void form1::cmdConnect_Click() {
    kx::HandlerScope scope(this);
    kx::trap(QStringLiteral("28 - "), [this] {
        skipsplash = 1.0;
        if (kx::Visible(unconnected)) unconnected_DblClick();
        else if (kx::Visible(connected) || kx::Visible(connected2)) connected_DblClick();
    });
}

void form1::mnuConnected_Click() {
    kx::HandlerScope scope(this);
    if (mnuConnected->text() == QStringLiteral("Connect To Vehicle")) unconnected_DblClick();
    else connected_DblClick();
}

void form1::mnuSetComPort_Click() {
    kx::HandlerScope scope(this);
    comportmask = callQuorin(DISPID_GetComPort);
    thefrmComSelect().Show(1);
}

void form1::connectConnectionHandlers() {
    auto run = [this](void (form1::*h)()) {
        return [this, h] {
            kx::HandlerScope scope(this);
            kx::guard([this, h] { (this->*h)(); });
        };
    };
    connect(mnuConnected, &QAction::triggered, this, run(&form1::mnuConnected_Click));
    connect(mnuSetComPort, &QAction::triggered, this, run(&form1::mnuSetComPort_Click));
    connect(cmdConnect, &QPushButton::clicked, this, run(&form1::cmdConnect_Click));
    unconnected->installEventFilter(new DoubleClick(unconnected, run(&form1::unconnected_DblClick)));
    connected->installEventFilter(new DoubleClick(connected, run(&form1::connected_DblClick)));
    connected2->installEventFilter(new DoubleClick(connected2, run(&form1::connected2_DblClick)));
}

}  // namespace korvexa
