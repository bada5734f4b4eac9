// The CPU cost of closing the configuration (New Config), which every connect
// to another vehicle than the one before does, and of the part of it that
// sets the focus order of a gauge page.
//
// The program runs offscreen with its waits in virtual time and the real
// control in-process (no scan tool: the close asks the control nothing). A
// close empties every page and puts each of the five gauge pages back to four
// gauges: each page's switch shows that page and sets its focus order.
//
// A benchmark stopped by an error ends the program with exit status 1.
//
//   cmake -B build -DKX_BUILD_BENCH=ON
//   cmake --build build --target config_bench && build/bin/config_bench [--benchmark_min_time=SECONDS]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QComboBox>

#include <vector>

#include "bench/bench_program.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form9.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/layout/focus.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/page_model.h"
#include "korvexa/pages/gauges/gauge_pages.h"
#include "platform/controls/sstab.h"

using namespace korvexa;

namespace {

// Every gauge page back at four gauges, each page's count box saying so.
bool fourGaugesEverywhere(form1& f) {
    for (int p = 0; p < kPages; ++p)
        if (GaugesPerPage[p] != 4 || GaugePageView::of(f, p)->countBox()->currentText() != QLatin1String("4"))
            return false;
    return true;
}

// New Config on the main window, after a configuration of eight gauges on
// every page.
void BM_ConfigurationClose(benchmark::State& state) {
    form1& f = theform1();
    for (int p = 0; p < kPages; ++p) setGaugeCount(p, QStringLiteral("8"));
    for (auto _ : state) f.mnuNewConfig_Click();
    if (!fourGaugesEverywhere(f)) state.SkipWithError("the close left a gauge page at another count than four");
}

// The focus order of a gauge page in the eight-gauge layout, page after page.
void BM_GaugePageFocusOrder(benchmark::State& state) {
    form1& f = theform1();
    theForm9().num_gauges = 8;
    int16_t p = 0;
    for (auto _ : state) {
        disablegaugetabstops(p);
        p = int16_t((p + 1) % kPages);
    }
    const std::vector<QWidget*> order = tabStopOrder();
    if (order.size() < 2 || order[0] != f.SSTab1 || order[1] != f.SSTab2)
        state.SkipWithError("the gauge page's focus order does not begin with its tabs");
}

BENCHMARK(BM_ConfigurationClose)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GaugePageFocusOrder)->Unit(benchmark::kMicrosecond);

// The console table; whether a benchmark stopped with an error.
class Reporter : public benchmark::ConsoleReporter {
public:
    // Colour only on a terminal, as the library's own console output.
    Reporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) failed_ = failed_ || r.error_occurred;
    }
    bool failed() const { return failed_; }

private:
    bool failed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const kxbench::BenchProgram program(argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
