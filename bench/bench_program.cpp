#include "bench/bench_program.h"

#include "korvexa/forms/form17.h"
#include "platform/controls/sysinfo.h"
#include "platform/runtime/timing.h"
#include "platform/runtime/twips.h"
#include "platform/serial/test_port.h"
#include "quorin/link/link.h"
#include "quorin/shell/control.h"

namespace kxbench {

// Members are built in declaration order, so this runs before app_, when Qt picks its platform
// plugin.
BenchProgram::Offscreen::Offscreen() { qputenv("QT_QPA_PLATFORM", "offscreen"); }

BenchProgram::BenchProgram(int& argc, char** argv) : app_(argc, argv) {
    qputenv("KORVEXA_HOME", home_.path().toUtf8());
    ui_ = kx::installScriptedUi();
    kx::setDpiOverride(96);
    kx::setTimeSource([this] { return now_; });
    // Each yield adds 0.05 s, about twenty to a virtual second; a step reaching 86400 restarts at
    // 0, as at midnight.
    kx::setYieldHook([this] { now_ = now_ + 0.05 >= 86400 ? 0 : now_ + 0.05; });
    kx::ScreenMetrics m;
    m.workAreaWidth = m.screenWidth = 15360;
    m.workAreaHeight = m.screenHeight = 11520;
    kx::setScreenMetricsOverride(m);
    kx::setSystemFontHeightOverride(16);
    quorin::link::setPortOpener(std::make_shared<kxserial::TestPortOpener>(clock_));
    // The empty deleter leaves clock_ owned by this object, which must outlive the link's use of
    // it.
    quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&clock_, [](kxserial::Clock*) {}));
    korvexa::setQuorinFactory([](kxauto::DispatchClient& out) {
        out = kxauto::DispatchClient(new quorin::shell::CQuorinCtrl());
        return S_OK;
    });
    korvexa::theform1();
}

korvexa::form1& BenchProgram::mainWindow() { return korvexa::theform1(); }

}  // namespace kxbench
