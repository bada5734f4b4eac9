#include "tests/fuzz/fuzz_program.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

#include "korvexa/files/config/config_format.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form17.h"
#include "korvexa/model/config_state.h"
#include "platform/controls/sysinfo.h"
#include "platform/runtime/folders.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/timing.h"
#include "platform/runtime/twips.h"
#include "platform/serial/clock.h"
#include "platform/serial/test_port.h"
#include "quorin/link/link.h"
#include "quorin/shell/control.h"
#include "tools/kxsim/sim.h"

namespace kxfuzz {

const char* const kCarVin = "1G1JC5444R7252367";

namespace {

// The program folder, on a memory file system where there is one: the
// program syncs the state file to disk at every save, and on a disk those
// syncs take most of the time of an input that connects. It goes when the
// process ends.
QString homeTemplate() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    return base + QStringLiteral("/kxfuzz-XXXXXX");
}

QTemporaryDir& homeFolder() {
    static QTemporaryDir home(homeTemplate());
    return home;
}

struct Started {
    QTemporaryDir& home = homeFolder();
    Program program;
    double now = 36000.0;  // virtual seconds since midnight
    kxserial::VirtualClock clock{36000000};
    kxserial::TestPortOpener opener{clock};
    kxsim::Simulator car{kxsim::loadScenario(kxsim::scenarioPath("default"))};

    // The program folder, and the control's link on the simulated tool in
    // virtual time: set again for every input, as a test run that replays
    // the seeds in one process puts its own in place between them.
    void install() {
        qputenv("KORVEXA_HOME", program.home.toUtf8());
        quorin::link::setPortOpener(std::shared_ptr<kxserial::PortOpener>(&opener, [](kxserial::PortOpener*) {}));
        quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&clock, [](kxserial::Clock*) {}));
    }
};

// The process's QApplication: the test run's own when the seeds are replayed
// as tests, else one made here.
QApplication& application() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char arg0[] = "kxfuzz";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

Started& start(const korvexa::QuorinFactory& control) {
    application();
    static Started* s = [&control] {
        auto* st = new Started;
        if (!st->home.isValid()) std::abort();
        st->program.home = st->home.path();
        st->program.ui = kx::installScriptedUi();
        kx::setDpiOverride(96);
        kx::setTimeSource([st] { return st->now; });
        kx::setYieldHook([st] {
            st->now += 0.05;
            if (st->now >= 86400.0) st->now -= 86400.0;
        });
        kx::ScreenMetrics m;
        m.workAreaWidth = m.screenWidth = 15360;
        m.workAreaHeight = m.screenHeight = 11520;
        kx::setScreenMetricsOverride(m);
        kx::setSystemFontHeightOverride(16);

        // The real control, with the simulated tool and car on COM1 in virtual
        // time, unless the target brings its own.
        kxsim::attach(st->opener.add(1), st->car);
        st->install();
        if (control)
            korvexa::setQuorinFactory(control);
        else
            korvexa::setQuorinFactory([](kxauto::DispatchClient& out) {
                out = kxauto::DispatchClient(new quorin::shell::CQuorinCtrl());
                return S_OK;
            });

        // A configuration of the car, for state files that name it.
        const QByteArray car = korvexa::encodeConfigSection(korvexa::ConfigImage{}, QString::fromLatin1(kCarVin),
                                                            {}, true);
        st->program.write(QStringLiteral("car.kxc"), reinterpret_cast<const uint8_t*>(car.constData()),
                          size_t(car.size()));
        korvexa::theform1();
        return st;
    }();
    return *s;
}

}  // namespace

QString Program::path(const QString& name) const { return QDir(home).filePath(name); }

QString Program::write(const QString& name, const uint8_t* data, size_t size) const {
    const QString p = path(name);
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    f.write(reinterpret_cast<const char*>(data), qint64(size));
    return p;
}

void Program::clearUi() const {
    ui->clear();
    ui->msgBoxAnswers.clear();
    ui->inputAnswers.clear();
    ui->popupChoices.clear();
    ui->modalActions.clear();
    ui->fileAnswers.clear();
    ui->printerAnswers.clear();
}

Program& program(const korvexa::QuorinFactory& control) {
    Started& s = start(control);
    // What the car and its port recorded of the inputs before is let go (a
    // long run keeps no record).
    s.car.clearLog();
    if (kxserial::TestPort* port = s.opener.port(1)) port->clearRecord();
    s.install();
    return s.program;
}

}  // namespace kxfuzz
