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
#include <utility>

#include "common/parameters.h"
#include "korvexa/connection/findscantool.h"
#include "korvexa/connection/frmcomselect.h"
#include "korvexa/connection/trouble_codes.h"
#include "korvexa/files/config/config_commands.h"
#include "korvexa/files/config/config_format.h"
#include "korvexa/files/log/log_writer.h"
#include "korvexa/files/log/playback.h"
#include "korvexa/forms/connected_ui.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form16.h"
#include "korvexa/forms/form21.h"
#include "korvexa/forms/form5.h"
#include "korvexa/forms/playback_bar.h"
#include "korvexa/forms/quorin_client.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/forms/trouble_forms.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/shell_state.h"
#include "platform/runtime/folders.h"
#include "platform/runtime/regular_file.h"
#include "platform/runtime/textfile.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"


namespace korvexa {

bool connectedonce = false;

namespace {

const QString kNoVinRead = QStringLiteral("VIN not detected");
// The VIN label's text while no VIN is known.
const QString kVinNotDetected = QStringLiteral("NOT DETECTED");

QString scratchPath() { return kx::programFolder() + QStringLiteral("/file0001.swp"); }

// Line 3 of the state file; empty when the file cannot be read that far.
QString stateFileConfiguration() { return readstatefile().configFile; }

// The VIN line, the second text line of a configuration file; empty when the
// file cannot be read that far (the state file may name any file: only a
// regular file is read, and no further than a configuration reaches).
QString configurationVinLine(const QString& path) {
    try {
        kx::TextFile c(path, kx::TextFile::Input, maxConfigSectionSize());
        c.lineInput();
        return c.lineInput();
    } catch (const kx::VbError&) {
        return QString();
    }
}

// The variant (1 or 2) of the two-variant KX12 scan tool as its model text
// shows it ("KX12- 1", "KX12- 2"); 0 for any other tool.
int16_t kx12Variant(const QString& model) {
    if (model == QStringLiteral("KX12- 1")) return 1;
    if (model == QStringLiteral("KX12- 2")) return 2;
    return 0;
}

// The index of the first catalogue row, searched upward from row 0, whose code
// is empty. A catalogue whose 501 rows all hold a code is out of range.
double catalogueRowCount() {
    long long r = 0;
    while (!kx::at(supportedarr, r)[0].isEmpty()) ++r;
    return double(r);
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
    explicit Connect(form1& f) : f_(f), previousVehicle_(globVIN) {}

    void run() {
        try {
            start();
        } catch (const kx::VbError& e) {
            kx::showStandardError(QStringLiteral("57.%1 - ").arg(step_), e);
        } catch (const std::exception& e) {
            kx::showStandardError(QStringLiteral("57.%1 - ").arg(step_), kx::VbError(51, QString::fromUtf8(e.what())));
        }
        // A connect that ended before the connected state (a run-time error
        // after its box) connected nothing.
        if (connection == Connection::Connecting) abandon();
    }

private:
    void start() {
        f_.Timer1->stop();
        // What the car sent in another connection is not this one's to log.
        lastRawSent.clear();
        noValidReplies = NoValidReplies{};
        const bool wasConnected = vehicleConnected();
        connection = Connection::Connecting;
        if (wasConnected) showConnection(f_);
        if (f_.CFGfile == scratchPath()) scratch();
        else normal();
    }

    // Back from playing a log after a realtime connection: the scratch
    // configuration brings the catalogue, so neither VIN nor scan is needed.
    // The log's pages and its playback stay until the vehicle and then the
    // tool have answered: only then is the realtime configuration loaded
    // over them.
    void scratch() {
        family_ = quorinClient().SetComPort() & 0xFF;
        if (!vehicleAnswers(scratchCatalogue())) {
            showNoCommunication(family_ == kxcommon::DecodeNoTool ? ToolSearch::FoundNone : ToolSearch::NotMade);
            return;
        }
        if (toolGone()) return;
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
        connectedState(true);
    }

    // The catalogue the connect will use: the scratch configuration's, or
    // the one held when that file cannot be loaded.
    static std::vector<uint32_t> scratchCatalogue() {
        std::vector<uint32_t> codes = configurationCatalogue(scratchPath());
        if (!codes.empty()) return codes;
        for (const auto& row : supportedarr) {
            if (row[0].isEmpty()) break;
            bool number = false;
            const uint32_t code = row[0].toUInt(&number);
            if (number) codes.push_back(code);
        }
        return codes;
    }

    // The scratch configuration brings the catalogue of the vehicle connected
    // before the log was played, but nothing the vehicle says now: it is asked
    // for the first of its own parameters there, as the live pages will ask
    // it. A catalogue with none of them (empty, or computed parameters only)
    // has the vehicle asked what every car answers, as a connect without a
    // VIN asks it: its support bitmap and lamp (CheckMIL). Where the control
    // asks nothing there (the lamp of an FF VIN is never asked), the vehicle
    // is asked its engine speed, which its support bitmap comes before when
    // the modules are not read yet: any reply is an answer. A vehicle that
    // does not answer is not connected.
    static bool vehicleAnswers(const std::vector<uint32_t>& catalogue) {
        for (uint32_t code : catalogue) {
            if (!isVehicleParameter(QString::number(code))) continue;
            return kxcommon::isVehicleAnswer(
                quorinClient().decode(kxcommon::UnitsEnglish, int32_t(code), false, 0).result);
        }
        quorinClient().CheckMIL();
        const int32_t reply = quorinClient().GetVehicleReply();
        if (reply != kxcommon::ReplyNotAsked) return reply != kxcommon::ReplyNone;
        constexpr int32_t kEngineSpeed = 0x0110000C;
        return quorinClient().decode(kxcommon::UnitsEnglish, kEngineSpeed, false, 0).result !=
               kxcommon::DecodeNoReply;
    }

    // The connect ends without the vehicle, whatever ended it: the wait box
    // goes with the hourglass, a tool switched to its other variant for this
    // connect goes back to the variant it was found in (so that the next
    // connect, Retry, starts from the tool as this one found it), the link is
    // closed and given free, and nothing is connected. The VIN in use stays
    // the one before the connect, the vehicle whose catalogue the program
    // holds, so that the next connect does not take that catalogue for this
    // vehicle's. A log whose pages gave way to the vehicle's configuration is
    // opened again, to play as before. The undo asks the control quietly: it
    // goes through whole whatever the control answers.
    void abandon() {
        theForm15().Hide();
        kx::ui().setMousePointer(kx::vbDefault);
        const QuorinClient& q = quorinClient().quietly();
        if (const int16_t variant = kx12Variant(modelBefore_)) {
            q.SwitchKorvexa(variant);
            f_.lblModelNum->setText(modelBefore_);
            modelBefore_.clear();
        }
        q.Disconnect();
        connection = Connection::None;
        globVIN = previousVehicle_;
        if (releaseLink) releaseLink();
        if (logReplaced_) {
            logReplaced_ = false;
            switchToPlayback(playfile, QFileInfo(playfile).fileName());
        }
    }

    // No scan tool, no VIN or no catalogue: the connect is abandoned and the
    // dialog tells it. Retry there connects again. `search`: what this
    // connect's own search of the ports found.
    void showNoCommunication(ToolSearch search = ToolSearch::NotMade) {
        abandon();
        dialog_.lostCommunication(CommReason::NoCommunication, search);
    }

    // The scan tool no longer answers (it went away, or what comes back is no
    // valid identification), or it names another protocol family than the
    // one the vehicle was reached in: the link is not this connect's any
    // more, and the connect ends as without a tool. (The identification sets
    // the control's family: a tool that names another family has the control
    // ask the vehicle in a protocol it does not speak.)
    bool toolGone() {
        const std::optional<IdentBytes> ident = scanToolIdentification();
        if (ident && sameLink(*ident)) return false;
        showNoCommunication();
        return true;
    }

    // Whether the identification names the family the vehicle was reached in.
    // The multi-protocol tool is switched by the VIN read itself (its
    // protocol trial, family 3 for the VIN): the first identification after
    // that read tells the family it left the tool in.
    bool sameLink(const IdentBytes& b) {
        const bool switchedByVinRead = std::exchange(vinReadMaySwitch_, false);
        toolSwitchesFamily_ = b[8] == kxcommon::MultiProtocolModel;
        if (switchedByVinRead && toolSwitchesFamily_) family_ = b[1];
        return b[1] == family_;
    }

    // The VIN read (v its result); a multi-protocol tool may come out of it in
    // another family.
    int32_t readVin(ResultList& vin) {
        const int32_t v = quorinClient().GetVIN(vin);
        vinReadMaySwitch_ = true;
        return v;
    }

    // The vehicle gave no VIN: asked for its MIL status, it gives no answer
    // either (a vehicle the request cannot be put to is not taken for silent).
    // The connect ends as without a vehicle, the user not asked for its VIN.
    bool vehicleSilent() {
        quorinClient().CheckMIL();
        if (quorinClient().GetVehicleReply() != kxcommon::ReplyNone) return false;
        showNoCommunication();
        return true;
    }

    // Opens the link; the family the tool reports is the one the vehicle is
    // asked in.
    int32_t openLink() {
        const int32_t r = quorinClient().SetComPort();
        if (thefrmComSelect().optAutoFind->isChecked()) comportmask = r;
        family_ = r & 0xFF;
        return r;
    }

    void normal() {
        step_ = 1;
        PlaybackBar(f_).setEnabled(0, 5, false);
        Form15& wait = theForm15();
        wait.setWindowTitle(QStringLiteral("Checking for VIN."));
        wait.Label3->setText(QStringLiteral("Getting VIN"));
        wait.Label4->setText(QStringLiteral("Please Wait........"));
        haltflag = false;

        const int32_t r = openLink();
        step_ = 2;
        if ((r & 0xFF) == kxcommon::DecodeNoTool) {
            showNoCommunication(ToolSearch::FoundNone);
            return;
        }

        wait.Show();
        f_.delay(1);
        kx::ui().setMousePointer(kx::vbHourglass);
        ResultList vin;
        int32_t v = readVin(vin);

        if (v == 1) {
            const QString model = f_.lblModelNum->text();
            if (const int16_t variant = kx12Variant(model)) {
                // The other variant is tried only on a tool that is there.
                if (toolGone()) return;
                modelBefore_ = model;
                quorinClient().SwitchKorvexa(variant == 1 ? 2 : 1);
                quorinClient().Disconnect();
                findscantool();
                openLink();
                v = readVin(vin);
            }
            if (v == 1) {
                showNoCommunication();
                return;
            }
        }

        // A read that brought no VIN may have found no tool behind the port,
        // or no vehicle behind the tool: the user is not asked for a VIN then.
        const bool vinCame = v == 0 && vin.size() > 0 && vin.item(0) != kNoVinRead;
        if (!vinCame && (toolGone() || vehicleSilent())) return;

        step_ = 3;
        const QString element0 = vin.item(0);
        if (element0 != kNoVinRead) {
            if (knownVin(element0)) return;
        } else {
            if (typedVin()) return;
        }
        catalogue();
    }

    // A VIN was read. True when the connect ended (in the connected state, or
    // with the tool gone).
    bool knownVin(const QString& element0) {
        // A remembered configuration that the loader refused brings no
        // catalogue: the connect goes on as without one.
        bool refused = false;
        if (!connectedonce && QFileInfo::exists(stateFilePath())) {
            lastCFGfile = stateFileConfiguration();
            f_.CFGfile = lastCFGfile;
            if (kx::isRegularFile(lastCFGfile)) {
                const QString vinLine = configurationVinLine(lastCFGfile);
                if (element0 == vinLine) {
                    f_.lblVIN->setText(kx::Trim(vinLine));
                    // A refused file is not named.
                    refused = !loadRememberedConfiguration();
                    if (!refused)
                        f_.setWindowTitle(lastCFGfile == QStringLiteral("file0001.swp")
                                              ? kStandardTitle
                                              : kStandardTitle + QStringLiteral("   ") + lastCFGfile.toUpper());
                    f_.lblVIN->setText(kx::Trim(vinLine));
                } else if (!vinLine.isEmpty()) {
                    kx::ui().msgBox(QStringLiteral("Current configuration does not match vehicle"), kx::vbOKOnly,
                                    QStringLiteral("Configuration Error ") + f_.CFGfile);
                    f_.CFGfile.clear();
                    savestatefile();
                }
            }
        }
        step_ = 4;
        // The catalogue held is this vehicle's when the VIN shown and the VIN
        // in use are its VIN: the vehicle last connected, or the one whose
        // configuration was just loaded. A connect of this vehicle that failed
        // showed its VIN but took no catalogue of it.
        if (!refused && !lastCFGfile.isEmpty() && element0 == f_.lblVIN->text() && element0 == globVIN) {
            pidcnt = catalogueRowCount();
            globVIN = element0;
            connectedState();
            return true;
        }
        f_.lblVIN->setText(element0);
        f_.setWindowTitle(kStandardTitle);
        return false;
    }

    // Loads the configuration the state file remembers for this vehicle
    // (CFGfile). False when the loader refused it (it empties CFGfile). The
    // close inside the load wrote the state file before the file was named:
    // it is written again, so that a connect that ends without the vehicle
    // leaves the configuration remembered for the next one.
    bool loadRememberedConfiguration() {
        logReplaced_ = logReplaced_ || PlaybackMode;
        Openfile2(f_.CFGfile);
        if (f_.CFGfile.isEmpty()) return false;
        savestatefile();
        return true;
    }

    // The vehicle gave no VIN: the user types one. True when the connect ended
    // (in the connected state, or with the tool gone while the user typed).
    // The VIN of an earlier vehicle is not shown
    // meanwhile; "Connect Without Using VIN" leaves none, and a vehicle
    // without a VIN matches no configuration.
    bool typedVin() {
        kx::ui().setMousePointer(kx::vbDefault);
        f_.lblVIN->setText(kVinNotDetected);
        Form16& entry = theForm16();
        entry.VINtxt->setText(lastVIN);
        entry.Show(1);
        f_.delay(1);
        kx::ui().setMousePointer(kx::vbHourglass);
        if (toolGone()) return true;
        withoutVin_ = f_.lblVIN->text() == kVinNotDetected;
        if (withoutVin_) return false;

        QString vinLine;
        bool refused = false;
        if (QFileInfo::exists(stateFilePath())) {
            lastCFGfile = stateFileConfiguration();
            f_.CFGfile = lastCFGfile;
            if (lastCFGfile.isEmpty()) closeConfiguration();
            if (kx::isRegularFile(lastCFGfile)) {
                vinLine = configurationVinLine(lastCFGfile);
                theForm16().VINtxt->setText(vinLine);
                if (f_.lblVIN->text() == kx::Trim(vinLine)) {
                    f_.lblVIN->setText(kx::Trim(vinLine));
                    refused = !loadRememberedConfiguration();
                    if (!refused)
                        f_.setWindowTitle(f_.CFGfile == scratchPath()
                                              ? kStandardTitle
                                              : kStandardTitle + QStringLiteral("   ") + f_.CFGfile.toUpper());
                    f_.lblVIN->setText(kx::Trim(vinLine));
                } else if (!vinLine.isEmpty()) {
                    kx::ui().msgBox(QStringLiteral("Current configuration does not match vehicle.  The default "
                                                   "configuration will be loaded."),
                                    kx::vbOKOnly, QStringLiteral("Configurating Error ") + f_.CFGfile);
                    f_.CFGfile.clear();
                    savestatefile();
                    closeConfiguration();
                }
            }
        }
        step_ = 5;
        if (!refused && kx::Trim(vinLine) == f_.lblVIN->text()) {
            pidcnt = catalogueRowCount();
            connectedState();
            return true;
        }
        globVIN = f_.lblVIN->text();
        f_.setWindowTitle(kStandardTitle);
        return false;
    }

    // The vehicle is the one the program knew before this connect (the VIN
    // read or typed is the one it showed). Another vehicle's catalogue,
    // trouble codes and freeze frame are not its own. Without a VIN nothing
    // shows that it is the same vehicle: it counts as another.
    bool sameVehicle() const { return !withoutVin_ && f_.lblVIN->text() == previousVehicle_; }

    void catalogue() {
        // An item list built in this run for this vehicle: the catalogue held
        // is kept.
        if (!itemlistarr[0][0].isEmpty() && sameVehicle()) {
            pidcnt = catalogueRowCount();
            connectedState();
            return;
        }
        // An item list built from another vehicle's catalogue goes with it.
        for (auto& row : itemlistarr)
            for (QString& c : row) c.clear();
        for (ItemSource& s : itemlistsource) s = ItemSource{};

        closeConfiguration();
        Form15& wait = theForm15();
        wait.setWindowTitle(QStringLiteral("Checking for Supported Parameters."));
        wait.Label3->setText(QStringLiteral("Getting All Supported Parameters"));
        wait.Label4->setText(QStringLiteral("Please Wait........"));
        f_.delay(1);
        // The scan reads the vehicle afresh: module information the control
        // holds from an earlier vehicle is not this one's.
        if (!sameVehicle()) quorinClient().GetmoduleInfoFromVB(QString());
        ResultList list;
        f_.KorvexaModel = quorinClient().GetSupported(list);
        kx::ui().setMousePointer(kx::vbDefault);
        theForm15().Hide();
        // No tool (9), or a tool that reports no protocol family the scan
        // knows (0): nothing was connected, and the user is told so.
        if (f_.KorvexaModel == kxcommon::DecodeNoTool || f_.KorvexaModel == 0) {
            showNoCommunication();
            return;
        }
        // The family the catalogue was scanned in.
        family_ = f_.KorvexaModel;
        vinReadMaySwitch_ = false;
        // The vehicle answered nothing in the scan: it found none of its
        // parameters (the computed ones need no vehicle). Such a car is not
        // connected, whatever family the scan reports or whether it gave its
        // VIN before.
        if (!holdsVehicleParameter(list)) {
            showNoCommunication();
            return;
        }
        // A tool that went away part way leaves a catalogue cut short.
        if (toolGone()) return;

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
        connectedState(true);
    }

    // The connected state, once the tool answers: asked here unless the step
    // just before asked it.
    void connectedState(bool toolAsked = false) {
        if (!toolAsked && toolGone()) return;
        if (!sameVehicle()) forgetTroubleCodes();
        f_.cnt = 0;
        graphwidth = 1000;
        step_ = 7;
        PlaybackMode = false;
        globVIN = f_.lblVIN->text();

        connection = Connection::Connected;
        connectedTool = {family_, toolSwitchesFamily_};
        showConnection(f_);
        connectedonce = true;
        haltflag = false;
        f_.exitbool = false;
        savestatefile();
        step_ = 8;

        PlaybackBar bar(f_);
        bar.setEnabled(1, 5, false);
        if (!f_.lbllogname->text().isEmpty()) bar.setEnabled(PlaybackBar::Begin, true);
        else bar.setEnabled(PlaybackBar::Record, true);
        if (f_.SSTab1->Tab() == 0 || f_.SSTab1->Tab() == 4) bar.setEnabled(PlaybackBar::Record, false);

        if (!f_.Label21->text().isEmpty()) {
            f_.Label21->setText(QString());
            f_.Label23->setText(QString());
        }
        for (int p = 0; p < kPages; ++p) TablePageView::of(f_, p)->helpButton()->setEnabled(false);

        ResultList info;
        quorinClient().GetModuleInfo(info);
        QStringList data;
        for (long long i = 0; i < info.size(); ++i) data << info.item(i);
        moduleData = data;
        step_ = 9;

        theForm15().Hide();
        kx::ui().setMousePointer(kx::vbDefault);

        switch (f_.SSTab1->Tab()) {
            case 0:
                kx::setEnabled(
                    {f_.mnuChangeTabName, f_.mnuStartStop, f_.mnuAddItem, f_.mnuDeleteItems, f_.mnuConfigItem}, false);
                break;
            case 1: liveLoop(&form1::realTable); break;
            case 2: {
                // The gauge page on show in its layout, then its loop.
                if (releaseLink) releaseLink();
                int16_t previous = 0;
                f_.SSTab2_Click(previous);
                f_.realGauge();
                break;
            }
            case 3:
                // The graph of the page on show is built first.
                if (releaseLink) releaseLink();
                theForm5().OK_Click();
                f_.realGraph();
                break;
            default: break;
        }
    }

    // Closes the configuration. The save question comes at the first close of
    // a connect only: after it the configuration is empty, and asking again
    // would only repeat the question just answered.
    void closeConfiguration() {
        logReplaced_ = logReplaced_ || PlaybackMode;
        const bool suppressed = SuppressSavePrompt;
        if (closed_) SuppressSavePrompt = true;
        f_.mnuNewConfig_Click();
        SuppressSavePrompt = suppressed;
        closed_ = true;
    }

    // The live loop runs inside the connect until it stops; the link is then
    // free for the commands run nested inside it (a trouble-code read, Retry).
    void liveLoop(void (form1::*loop)()) {
        if (releaseLink) releaseLink();
        (f_.*loop)();
    }

    // A parameter of the vehicle's own: any but the computed Engine Power and
    // Current Time, which the scan lists without the vehicle.
    static bool isVehicleParameter(const QString& code) {
        return code != QString::number(kxcommon::CodeEnginePower) &&
               code != QString::number(kxcommon::CodeCurrentTime);
    }

    // Whether a scan's records hold a parameter the vehicle answered.
    static bool holdsVehicleParameter(const ResultList& list) {
        for (long long r = 0; 6 * r < list.size(); ++r) {
            const QString code = list.item(6 * r);
            if (code.isEmpty()) break;
            if (isVehicleParameter(code)) return true;
        }
        return false;
    }

public:
    std::function<void()> releaseLink;

private:
    form1& f_;
    CommandDialog dialog_;           // the dialog the connect ends with when it fails
    const QString previousVehicle_;  // globVIN when the connect began
    int step_ = 0;
    bool withoutVin_ = false;  // the user connects without a VIN
    QString modelBefore_;      // the tool's model text before its other variant was tried
    int32_t family_ = 0;       // the protocol family the vehicle is asked in
    bool vinReadMaySwitch_ = false;    // a VIN read since the tool last identified itself
    bool toolSwitchesFamily_ = false;  // the tool last identified is the multi-protocol one
    bool closed_ = false;      // the configuration was closed in this connect
    bool logReplaced_ = false;  // a log's pages gave way to the vehicle's configuration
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
        quorinClient().Disconnect();
        connection = Connection::None;
        // A recording is stopped as by Space, and ended at once: no live pass
        // will end to close the log. Before the disconnected state is shown,
        // so that the stop's unlock does not enable what the disconnect
        // disables.
        if (LOGGING) {
            int16_t KeyCode = 32;
            int16_t Shift = 0;
            Form_KeyDown(KeyCode, Shift);
            endRecording();
        }
        showConnection(*this);
        haltflag = true;
    });
}

void form1::connected2_DblClick() {
    kx::HandlerScope scope(this);
    kx::trap(QStringLiteral("29 - "), [this] { connected_DblClick(); });
}

void form1::cmdConnect_Click() {
    kx::HandlerScope scope(this);
    kx::trap(QStringLiteral("28 - "), [this] {
        skipsplash = true;
        if (vehicleConnected()) connected_DblClick();
        else unconnected_DblClick();
    });
}

void form1::mnuConnected_Click() {
    kx::HandlerScope scope(this);
    if (vehicleConnected()) connected_DblClick();
    else unconnected_DblClick();
}

void form1::mnuSetComPort_Click() {
    kx::HandlerScope scope(this);
    comportmask = quorinClient().GetComPort();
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
