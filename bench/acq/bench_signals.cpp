/*
 * Benchmarks the signal record code along four paths: reading display values point by point under
 * each view, saving and loading a full spectrum record as text, building the waveform data reply
 * for channel 1, and storing one acquisition pass per channel between its begin and end calls.
 * Every benchmark that needs a filled record takes it from FullRecord, so all of them work on the
 * same values. The text benchmarks write into the temporary directory and remove their file once
 * timing ends.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "acq/SignalSources.h"
#include "acq/WaveformTransfer.h"

using namespace vt;

namespace {

// Builds a record of MaxSignalPoints points with both point arrays filled, so every value is known
// before timing. The spectrum flag chooses the horizontal unit and the sample interval: Hz and 1e6
// for a spectrum, s and 1e-11 for a waveform.
std::unique_ptr<TSignalObj> FullRecord(bool spectrum) {
    auto r = std::make_unique<TSignalObj>();
    r->SetLength(MaxSignalPoints);
    r->SetSpectrum(spectrum);
    r->SetVertUnit("V");
    r->SetHorUnit(spectrum ? "Hz" : "s");
    r->SetSampleInterval(spectrum ? 1e6 : 1e-11);
    for (int i = 0; i < MaxSignalPoints; ++i) {
        // The i % 7 term adds a small sawtooth of 0 to 0.06 on top of the sine. For example, at i
        // = 7 the term is 0 and the point is sin(0.091) * 0.3, about 0.0272.
        r->SetPoint(i, std::sin(i * 0.013) * 0.3 + 0.01 * (i % 7));
        r->SetSecondPoint(i, std::cos(i * 0.029) * 0.2 - 0.02);
    }
    // Runs only for spectrum records, and only once every point has been written, so it sees the
    // final values.
    if (spectrum) r->UpdateMagnitudeMax();
    return r;
}

// The views a record is drawn in: 0 waveform, 1 rho, 2 ohm, then spectrum magnitude, magnitude in
// dB, gated phase, real and imaginary part.
void ChooseView(TSignalObj& r, int view) {
    switch (view) {
        case 1: r.SetTdrUnit(tdrRho); break;
        case 2: r.SetTdrUnit(tdrOhm); break;
        case 4: r.SetDbOn(true); break;
        case 5:
            r.SetComplexScale(csPhase);
            r.SetPhaseGate(true);
            r.SetPhaseGateLevel(-40);
            break;
        case 6: r.SetComplexScale(csReal); break;
        case 7: r.SetComplexScale(csImaginary); break;
        default: break;
    }
    // Every view gets the same TDR scale and offset, including views 0, 3 and the default, where
    // the switch changes nothing.
    r.SetTdrScale(0.4);
    r.SetTdrOffset(-0.05);
}

void BM_GetDisplayValue(benchmark::State& state) {
    const int view = static_cast<int>(state.range(0));
    // Views 3 to 7 show spectrum data and so need a spectrum record. View 3, plain magnitude,
    // keeps the record's defaults.
    auto r = FullRecord(view >= 3);
    ChooseView(*r, view);
    for (auto _ : state) {
        double sum = 0;
        // Each iteration reads all points, and the running sum keeps the calls from being dropped.
        for (int i = 0; i < MaxSignalPoints; ++i) sum += r->GetDisplayValue(i);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * MaxSignalPoints);
}
BENCHMARK(BM_GetDisplayValue)->DenseRange(0, 7)->ArgNames({"view"});

std::filesystem::path BenchFile(const char* name) { return std::filesystem::temp_directory_path() / name; }

void BM_SaveTextSpectrum(benchmark::State& state) {
    auto r = FullRecord(true);
    const auto file = BenchFile("vt_bench_acq_save.txt");
    // Every iteration overwrites the same file.
    for (auto _ : state) benchmark::DoNotOptimize(r->SaveText(file, false));
    std::filesystem::remove(file);
}
BENCHMARK(BM_SaveTextSpectrum)->Unit(benchmark::kMicrosecond);

void BM_LoadTextSpectrum(benchmark::State& state) {
    auto r = FullRecord(true);
    const auto file = BenchFile("vt_bench_acq_load.txt");
    // The file is written once, outside the timed loop. Each iteration then loads it back into the
    // record it came from.
    if (!r->SaveText(file, false)) state.SkipWithError("cannot write the file");
    for (auto _ : state) {
        const bool ok = r->LoadText(file);
        if (!ok) state.SkipWithError("cannot read the file");
        benchmark::DoNotOptimize(ok);
    }
    std::filesystem::remove(file);
}
BENCHMARK(BM_LoadTextSpectrum)->Unit(benchmark::kMicrosecond);

void BM_WfmDataReply(benchmark::State& state) {
    auto recs = std::make_unique<TSignalRecords>();
    recs->Record(ssCh1).AssignWithData(*FullRecord(false));
    // The reply is built from the channel 1 record, which holds a copy of the full waveform
    // record.
    for (auto _ : state) benchmark::DoNotOptimize(WfmDataReply(*recs, ssCh1, wfmMod, true));
    state.SetItemsProcessed(state.iterations() * MaxSignalPoints);
}
BENCHMARK(BM_WfmDataReply)->Unit(benchmark::kMicrosecond);

// The records' side of one acquisition pass on both channels, as the running program keeps it: the
// pass begins (the last whole record stays readable), the channel's points are stored, the pass ends.
void BM_AcquiredPassKeeping(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    auto recs = std::make_unique<TSignalRecords>();
    // Puts the records into their starting state before the first pass begins.
    recs->ResetSignalObjects();
    double v = 0;
    for (auto _ : state) {
        for (int source : {ssCh1, ssCh2}) {
            // Each channel's points are stored between BeginAcquiredPass and EndAcquiredPass. The
            // stored record of channel 1 is read after both channels are done.
            recs->BeginAcquiredPass(source);
            TSignalObj& r = recs->Record(source);
            r.SetLength(length);
            for (int i = 0; i < length; ++i) r.SetPoint(i, v + i * 1e-3);
            recs->EndAcquiredPass(source);
        }
        // Shifts every point slightly on each iteration, so no pass stores the same values as the
        // one before it.
        v += 1e-6;
        benchmark::DoNotOptimize(recs->StoredRecord(ssCh1)->Data1());
    }
    // Each iteration makes two passes. With kIsRate and kInvert, the counter shows time per pass;
    // for example, 1000 iterations in 2 ms gives 1 µs.
    state.counters["time/pass"] = benchmark::Counter(static_cast<double>(state.iterations()) * 2,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AcquiredPassKeeping)->Arg(512)->Arg(4096)->ArgNames({"points"});

}  // namespace
