// Recalling a setup: a 2,000-line settings list through LoadAllSettings (lookup, parse, set, undo
// record), alternating two setups so that every recall changes every value. Aim: far below a frame.
// Reading the settings an acquisition pass reads, among those 2,000: by typed key against by header.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ChannelSettingKeys.h"
#include "core/CommandTree.h"
#include "core/SettingReaders.h"
#include "core/TimebaseSettingKeys.h"
#include "core/UndoBuffer.h"

namespace {

constexpr int Nodes = 40;
// 40 nodes of 50 settings each make the 2,000 settings the benchmarks name.
constexpr int PerNode = 50;  // 2,000 settings

// Registers Feature0:Set0 through Feature39:Set49. Each setting's kind comes from i % 5, so every
// node holds ten settings of each of the five kinds. For example, Feature3:Set7 has 7 % 5 = 2 and
// becomes an integer edit from 1 to 65536 pts, starting at 1.
void RegisterSettings(vt::TSpider& root) {
    for (int n = 0; n < Nodes; ++n) {
        const std::string node = "Feature" + std::to_string(n) + ":";
        for (int i = 0; i < PerNode; ++i) {
            const std::string path = node + "Set" + std::to_string(i);
            switch (i % 5) {
                case 0: root.AddRadioHandler(path, {.Items = "Off,Low,Mid,High,Auto"}); break;
                case 1: root.AddOnOffHandler(path, {}); break;
                case 2:
                    root.AddIntEditHandler(path, {.Initial = 1, .Config = {.Minimum = 1, .Maximum = 65536,
                                                                           .Units = "pts"}});
                    break;
                case 3:
                    root.AddDoubleEditHandler(path, {.Initial = 1e-9,
                                                     .Config = {.Minimum = 1e-12, .Maximum = 1, .Resolution = 1e-15,
                                                                .Units = "s", .FormatMode = 3, .Digits = 4}});
                    break;
                default: root.AddCheckHandler(path, {.Items = "A,B,C,D,E,F"}); break;
            }
        }
    }
}

// Builds one line per registered setting, using the same paths in upper case. Variants 0 and 1
// give different values for every setting. For example, Set2 gets "102 (pts)" against "103 (pts)",
// and Set3 gets "125 p(s)" against "2.5 n(s)". Loading the two variants in turn therefore changes
// every value on each recall.
std::vector<std::string> MakeSetup(int variant) {
    std::vector<std::string> lines;
    for (int n = 0; n < Nodes; ++n) {
        for (int i = 0; i < PerNode; ++i) {
            std::string line = "FEATURE" + std::to_string(n) + ":SET" + std::to_string(i) + " ";
            switch (i % 5) {
                case 0: line += variant ? "HIGH" : "LOW"; break;
                case 1: line += variant ? "ON" : "OFF"; break;
                case 2: line += std::to_string(100 + i + variant) + " (pts)"; break;
                case 3: line += variant ? "2.5 n(s)" : "125 p(s)"; break;
                default: line += variant ? "A,C,E" : "B,D"; break;
            }
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

void BM_LoadAllSettings2000(benchmark::State& state) {
    auto tree = vt::CreateCommandTree();
    RegisterSettings(tree->Root());
    vt::TUndoBuffer undo;
    undo.SetEnabled(true);
    tree->SetUndoBuffer(&undo);
    // Both setups are built before timing starts, so only the load itself is measured.
    const std::vector<std::string> setups[2] = {MakeSetup(0), MakeSetup(1)};
    int which = 0;
    for (auto _ : state) {
        undo.BeginStep();  // a recall is one undo step
        benchmark::DoNotOptimize(tree->Root().LoadAllSettings(setups[which]));
        // Switches to the other setup, so the next load does not find the values already in place.
        which ^= 1;
    }
    // Each iteration loads all 2,000 lines.
    state.SetItemsProcessed(state.iterations() * Nodes * PerNode);
}
BENCHMARK(BM_LoadAllSettings2000)->Unit(benchmark::kMillisecond);

void BM_SaveAllSettings2000(benchmark::State& state) {
    auto tree = vt::CreateCommandTree();
    RegisterSettings(tree->Root());
    for (auto _ : state) {
        std::vector<std::string> lines;
        // The vector is created anew in each iteration, so its single allocation is part of the
        // timed work. Reserving space ahead stops it from growing while lines are added.
        lines.reserve(Nodes * PerNode);
        // Nothing is loaded into this tree, so the saved values are the ones set at registration.
        tree->Root().SaveAllSettings(lines);
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(BM_SaveAllSettings2000)->Unit(benchmark::kMillisecond);

// The channel, timebase and trigger settings of an acquisition pass, registered with their keys as the
// program registers them, beside the 2,000 others.
std::unique_ptr<vt::TCommandTree> PassTree() {
    // Adds the settings one pass reads to the 2,000 registered settings, so lookups run against a
    // tree of realistic size.
    auto tree = vt::CreateCommandTree();
    vt::TSpider& root = tree->Root();
    RegisterSettings(root);
    // Each channel key set registers its display switch, eight real-valued settings limited to
    // plus or minus 1e9, and the attenuation unit choice.
    for (const vt::TChannelKeys& ch : vt::ChannelKeySet) {
        root.AddOnOffHandler(ch.Display, {});
        for (const vt::TRealKey* k : {&ch.Scale, &ch.Offset, &ch.RhoScale, &ch.OhmScale, &ch.GainScale, &ch.Deskew,
                                      &ch.AttenRatio, &ch.AttenDB})
            root.AddDoubleEditHandler(*k, {.Config = {.Minimum = -1e9, .Maximum = 1e9}});
        root.AddRadioHandler(ch.AttenUnit, {.Items = "Off,Ratio,DB"});
    }
    const vt::TTimebaseKeySet& tb = vt::TimebaseKeys;
    root.AddRadioHandler(tb.Mode, {.Items = "A,AB,B"});
    root.AddRadioHandler(tb.Units, {.Items = "Time,Bit"});
    root.AddOnOffHandler(tb.DualDel, {});
    // Only the first entries of ScaleA and ScaleB are registered, and they are the only ones read.
    for (const vt::TRealKey* k : {&tb.ScaleA[0], &tb.ScaleB[0], &tb.Delay, &tb.DeltaDel, &vt::TriggerKeys.Holdoff})
        root.AddDoubleEditHandler(*k, {.Config = {.Minimum = 0, .Maximum = 1e9}});
    root.AddRadioHandler(vt::TriggerKeys.Mode, {.Items = "Free,Trig"});
    root.AddRadioHandler(vt::TriggerKeys.Source, {.Items = "A,B,C,D"});
    return tree;
}

// 24 reads, as a pass makes them for both channels.
double PassReadsByKey(vt::TCommandTree* t) {
    double sum = 0;
    for (const vt::TChannelKeys& ch : vt::ChannelKeySet) {
        sum += vt::ReadSetting(t, ch.Scale) + vt::ReadSetting(t, ch.Offset) + vt::ReadSetting(t, ch.RhoScale) +
               vt::ReadSetting(t, ch.OhmScale) + vt::ReadSetting(t, ch.GainScale) + vt::ReadSetting(t, ch.Deskew) +
               vt::ReadSetting(t, ch.AttenUnit) + (vt::ReadSetting(t, ch.Display) ? 1 : 0);
    }
    const vt::TTimebaseKeySet& tb = vt::TimebaseKeys;
    sum += vt::ReadSetting(t, tb.Mode) + vt::ReadSetting(t, tb.Units) + (vt::ReadSetting(t, tb.DualDel) ? 1 : 0) +
           vt::ReadSetting(t, tb.ScaleA[0]) + vt::ReadSetting(t, tb.ScaleB[0]) + vt::ReadSetting(t, tb.Delay) +
           vt::ReadSetting(t, tb.DeltaDel) + vt::ReadSetting(t, vt::TriggerKeys.Holdoff);
    return sum;
}

// The same reads by header, as they were made before the keys.
double PassReadsByHeader(vt::TCommandTree* t) {
    double sum = 0;
    for (const char* ch : {"Ch1:", "Ch2:"}) {
        const auto path = [ch](const char* name) { return std::string(ch) + name; };
        sum += vt::ReadRealSetting(t, path("Scale"), 0.2) + vt::ReadRealSetting(t, path("Offset"), 0) +
               vt::ReadRealSetting(t, path("RhoScale"), 0.5) + vt::ReadRealSetting(t, path("OhmScale"), 20) +
               vt::ReadRealSetting(t, path("GainScale"), 0.5) + vt::ReadRealSetting(t, path("Deskew"), 0) +
               vt::ReadChoiceSetting(t, path("Atten:Unit"), 0) + (vt::ReadOnOffSetting(t, path("Display"), true) ? 1 : 0);
    }
    sum += vt::ReadChoiceSetting(t, "TB:Mode", 0) + vt::ReadChoiceSetting(t, "TB:Units", 0) +
           (vt::ReadOnOffSetting(t, "TB:DualDel", false) ? 1 : 0) + vt::ReadRealSetting(t, "TB:ScaleA", 1e-8) +
           vt::ReadRealSetting(t, "TB:ScaleB", 2e-9) + vt::ReadRealSetting(t, "TB:Delay", 2) +
           vt::ReadRealSetting(t, "TB:DeltaDel", 3) + vt::ReadRealSetting(t, "Trig:Holdoff", 1e-5);
    return sum;
}

void BM_PassReadsByKey(benchmark::State& state) {
    const auto tree = PassTree();
    // Before timing, the two read paths must produce the same sum. If they do not, the benchmark
    // is skipped, so the comparison only times reads that agree.
    if (PassReadsByKey(tree.get()) != PassReadsByHeader(tree.get())) state.SkipWithError("reads differ");
    for (auto _ : state) benchmark::DoNotOptimize(PassReadsByKey(tree.get()));
    state.SetItemsProcessed(state.iterations() * 24);
}
BENCHMARK(BM_PassReadsByKey);

void BM_PassReadsByHeader(benchmark::State& state) {
    const auto tree = PassTree();
    for (auto _ : state) benchmark::DoNotOptimize(PassReadsByHeader(tree.get()));
    // Counts 24 items per iteration, matching the key benchmark so the two rates can be compared
    // directly.
    state.SetItemsProcessed(state.iterations() * 24);
}
BENCHMARK(BM_PassReadsByHeader);

}  // namespace
