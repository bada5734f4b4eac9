// Our own CPU cost per live poll, against the 312 us budget: 2% of the 15.6 ms
// a 15-byte request and a 15-byte reply take on the wire at 19200 baud.
//
// The control runs in-process against the simulated scan tool and car of
// tools/kxsim on COM1, in virtual time with no reply delay, so waits on the
// link cost nothing and only CPU time is measured. Each iteration makes one
// poll as the program does: EngOrMet then GetM22Data through the control's
// IDispatch, the six record strings read out of the returned array, the
// array cleared. After the table, each benchmark's CPU time per iteration is
// given as a share of the budget.
//
// A benchmark stopped by an error ends the program with exit status 1.
//
//   cmake -B build -DKX_BUILD_BENCH=ON
//   cmake --build build --target poll_bench && build/bin/poll_bench [--benchmark_min_time=SECONDS]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/parameters.h"
#include "common/quorin_ids.h"
#include "platform/automation/dispatch.h"
#include "quorin/link/link.h"
#include "quorin/params/records.h"
#include "quorin/link/result_array.h"
#include "tests/support/quorin_control.h"
#include "tools/kxsim/rig.h"

namespace {

constexpr double kBudgetSeconds = 312e-6;
constexpr int32_t kEngineSpeed = 0x0110000C;
constexpr int32_t kUnitsEnglish = 1;

using Record = std::array<std::u16string, 6>;

// The simulated tool and car on COM1 and the control, shared by every benchmark.
struct Bench {
    kxsim::Rig rig{"default"};
    kxauto::DispatchClient control;
    std::array<uint8_t, 15> engineSpeedRequest{};  // the frame a live engine speed poll writes
};
Bench* g_bench = nullptr;

HRESULT invoke(IDispatch* d, int32_t dispid, VARIANT* argsLastFirst, uint32_t count, VARIANT* result) {
    DISPPARAMS params{argsLastFirst, nullptr, count, 0};
    return d->Invoke(dispid, IID_NULL, 0, DISPATCH_METHOD, &params, result, nullptr, nullptr);
}

// The six strings of a returned array, as the program reads them.
bool readRecord(const VARIANT& data, Record& out) {
    if (data.vt != (VT_ARRAY | VT_BSTR) || !data.parray) return false;
    for (int32_t i = 0; i < 6; ++i) {
        BSTR b = nullptr;
        if (SafeArrayGetElement(data.parray, &i, &b) != S_OK) return false;
        out[size_t(i)] = kxauto::bstrText(b);
        SysFreeString(b);
    }
    return true;
}

// One poll through the dispatch interface; GetM22Data's result, or -1 when a
// call failed or no record came back.
int32_t poll(IDispatch* control, int32_t units, int32_t code, int32_t scaleOnly, int32_t raw, Record& record) {
    VARIANT settings[4] = {kxauto::argI4(raw), kxauto::argI4(scaleOnly), kxauto::argI4(code), kxauto::argI4(units)};
    VARIANT none;
    VariantInit(&none);
    if (invoke(control, quorin_ids::DISPID_EngOrMet, settings, 4, &none) != S_OK) return -1;

    VARIANT data;
    VariantInit(&data);
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_VARIANT;
    ref.pvarVal = &data;
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr = invoke(control, quorin_ids::DISPID_GetM22Data, &ref, 1, &result);
    const bool read = hr == S_OK && readRecord(data, record);
    VariantClear(&data);
    return read ? result.lVal : -1;
}

void runPolls(benchmark::State& state, int32_t scaleOnly, int32_t raw) {
    Bench& b = *g_bench;
    Record record;
    int64_t n = 0;
    for (auto _ : state) {
        const int32_t r = poll(b.control.get(), kUnitsEnglish, kEngineSpeed, scaleOnly, raw, record);
        if (r != 0) {
            state.SkipWithError("poll failed");
            break;
        }
        benchmark::DoNotOptimize(record);
        // The simulator keeps a log of every request: keep it short, off the clock.
        if (++n % 8192 == 0) {
            state.PauseTiming();
            b.rig.sim.clearLog();
            state.ResumeTiming();
        }
    }
}

// A live poll: request written, reply read and decoded, record returned.
void BM_LivePoll(benchmark::State& state) { runPolls(state, 0, 0); }

// The playback path: a raw value from a log scaled, nothing sent.
void BM_ScaleOnlyPoll(benchmark::State& state) { runPolls(state, 1, 2000); }

// The record path alone: a fresh ResultArray, the six texts set, emitted into
// the caller's VARIANT, read back and cleared (no dispatch, no decoder).
void BM_RecordPath(benchmark::State& state) {
    Record record;
    for (auto _ : state) {
        SAFEARRAY* array = quorin::link::createResultArray(kxcommon::ResultSizeGetM22Data);
        quorin::params::setRecord("17825804", "-801112064", "Engine Speed", "RPM", "3000.0", "    12000");
        VARIANT data;
        VariantInit(&data);
        quorin::params::EmitParameterRecord(array, &data, kxcommon::RecordFieldCount);
        const bool read = readRecord(data, record);
        VariantClear(&data);
        if (!read) {
            state.SkipWithError("no record emitted");
            break;
        }
        benchmark::DoNotOptimize(record);
    }
}

// The simulator's own share of a live poll (answering the request frame), to
// subtract from BM_LivePoll: it is not our program's cost.
void BM_SimulatorAnswer(benchmark::State& state) {
    kxsim::Simulator sim(kxsim::loadScenario(kxsim::scenarioPath("default")));
    sim.scenario().delayMs = 0;
    sim.scenario().gapMs = 0;
    const auto& frame = g_bench->engineSpeedRequest;
    uint64_t now = 0;
    int64_t n = 0;
    for (auto _ : state) {
        auto replies = sim.answer(frame.data(), now += 16);
        benchmark::DoNotOptimize(replies);
        if (++n % 8192 == 0) {
            state.PauseTiming();
            sim.clearLog();
            state.ResumeTiming();
        }
    }
}

BENCHMARK(BM_LivePoll);
BENCHMARK(BM_ScaleOnlyPoll);
BENCHMARK(BM_RecordPath);
BENCHMARK(BM_SimulatorAnswer);

// The console table, then each benchmark's CPU time per iteration against the budget.
class BudgetReporter : public benchmark::ConsoleReporter {
public:
    // Colour only on a terminal, as the library's own console output.
    BudgetReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            failed_ = failed_ || r.error_occurred;
            // Single runs and, with repetitions, their mean.
            if (r.error_occurred || (r.run_type == Run::RT_Aggregate && r.aggregate_name != "mean")) continue;
            const double us = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e6;
            char line[160];
            std::snprintf(line, sizeof line, "%-24s %8.2f us  %6.2f%% of the %.0f us budget\n",
                          r.benchmark_name().c_str(), us, 100.0 * us / (kBudgetSeconds * 1e6), kBudgetSeconds * 1e6);
            summary_ += line;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nCPU time per iteration against 2%% of the 15.6 ms wire time of a poll:\n%s"
                    "(BM_SimulatorAnswer is the simulator's share of BM_LivePoll, not ours.)\n",
                    summary_.c_str());
    }

    // A benchmark stopped with an error: it has no figure.
    bool failed() const { return failed_; }

private:
    std::string summary_;
    bool failed_ = false;
};

// Connects once and checks that both poll kinds give a record before timing them.
bool setUp(Bench& b) {
    b.rig.sim.scenario().delayMs = 0;
    b.rig.sim.scenario().gapMs = 0;
    quorin::link::setPortOpener(std::shared_ptr<kxserial::PortOpener>(&b.rig.opener, [](kxserial::PortOpener*) {}));
    quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&b.rig.clock, [](kxserial::Clock*) {}));
    if (kxtest::createQuorinControl(b.control) != S_OK) {
        std::fprintf(stderr, "poll_bench: the control could not be created\n");
        return false;
    }
    const int32_t found = quorin::link::SetComPort();
    if ((found & 0xFF) != b.rig.sim.scenario().family) {
        std::fprintf(stderr, "poll_bench: no scan tool found on COM1 (SetComPort gave 0x%X)\n", unsigned(found));
        return false;
    }

    // The connection's first poll reads the car's modules (their support
    // bitmaps) before it asks: the polls after it make one exchange each.
    Record record;
    if (poll(b.control.get(), kUnitsEnglish, kEngineSpeed, 0, 0, record) != 0) {
        std::fprintf(stderr, "poll_bench: the first live poll gave no record\n");
        return false;
    }
    b.rig.sim.clearLog();
    if (poll(b.control.get(), kUnitsEnglish, kEngineSpeed, 0, 0, record) != 0 || b.rig.sim.log().size() != 1) {
        std::fprintf(stderr, "poll_bench: the live poll did not make one exchange with a record\n");
        return false;
    }
    b.engineSpeedRequest = b.rig.sim.log().back().request;
    std::printf("live poll:       %s | %s | %s\n", kxauto::toU8(record[2]).c_str(),
                kxauto::toU8(record[4]).c_str(), kxauto::toU8(record[3]).c_str());
    if (poll(b.control.get(), kUnitsEnglish, kEngineSpeed, 1, 2000, record) != 0 || b.rig.sim.log().size() != 1) {
        std::fprintf(stderr, "poll_bench: the scale-only poll did not give a record without an exchange\n");
        return false;
    }
    std::printf("scale-only poll: %s | %s | %s\n", kxauto::toU8(record[2]).c_str(),
                kxauto::toU8(record[4]).c_str(), kxauto::toU8(record[3]).c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The budget summary goes with the console table; other formats are left as they are.
    bool otherFormat = false;
    for (int i = 1; i < argc; ++i)
        otherFormat = otherFormat || std::string(argv[i]).rfind("--benchmark_format", 0) == 0;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Bench bench;
    g_bench = &bench;
    if (!setUp(bench)) return 1;
    bool failed = false;
    if (otherFormat) {
        benchmark::RunSpecifiedBenchmarks();
    } else {
        BudgetReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        failed = reporter.failed();
    }
    benchmark::Shutdown();
    bench.control = kxauto::DispatchClient();
    quorin::link::Disconnect();
    g_bench = nullptr;
    return failed ? 1 : 0;
}
