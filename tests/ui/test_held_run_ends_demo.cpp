// How the runs a client starts end when something outside ends them, in the demo program: their stall
// time on the link clock, an event from another client, the window, the instrument or the program's
// end. Each time the client's held reply says failure and what the run set up is gone.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "UiTestSupport.h"
#include "acq/HeldRuns.h"
#include "core/CommandTree.h"
#include "core/Handlers.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "link/InstrumentIdentity.h"
#include "ui/Automation.h"
#include "ui/ProgramFeatures.h"

namespace vt {
namespace {

struct TStallRow {
    const char* Name;
    std::vector<const char*> Setup;
    const char* Command;
    const char* Reply;
};

TEST(HeldRunEndsDemo, ARunWhoseAcquisitionsStopFailsAfterItsStallTimeThroughTheIdlePass) {
    // Every run below gives up after 10 s without an acquisition.
    constexpr int StallMs = 10000;
    const std::vector<TStallRow> rows = {
        {"channel calibration", {}, "FLASH:CALIBR:AUTOCALCH", "No acquisition came for 10 s."},
        {"converter dark level", {"OEConv:Dest Ch1"}, "FLASH:OECALIBR:AUTODARKLVL", "No acquisition came for 10 s."},
        {"converter gain", {}, "FLASH:OECALIBR:AUTOCALGAIN", "No acquisition came for 10 s."},
        {"TDR channel calibration",
         {"OEConv:Dest OEConv", "TDR:Mode TDR", "TDR:Ch1:Destination G1", "GSS:Ch1 A", "GSS:A:Waweform TDR"},
         "TDR:CH1:DOVERTCALIBR", "No acquisition came for 10 s."},
    };
    test::TMovableLinkClock clock;
    // The demo unit with the optics, generator and TDT options.
    test::TProgramRig rig({.DemoOptions = 0xFF & ~(optOptics | optGenerators | optTDT), .LinkClock = &clock});
    std::vector<std::string> replies(rows.size(), "none"), early(rows.size(), "none");
    std::vector<int> acquiredMeanwhile(rows.size(), -1);
    std::size_t row = 0;
    int stage = 0, stoppedAt = 0, polls = 0;
    rig.Run(240000, 20, [&] {
        if (row == rows.size()) {
            test::CloseMainWindows();
            return;
        }
        TAutomation* automation = rig.Features().Automation().Automation();
        const TStallRow& r = rows[row];
        if (stage == 0) {
            if (!automation || !rig.Acquiring()) return;
            for (const char* line : r.Setup) rig.Command(line);
            std::string reply;
            automation->Service.Execute(r.Command, reply, 0, [&, at = row](const std::string& text) { replies[at] = text; });
            // The acquisitions stop where they are; the run goes on waiting for one.
            rig.Shell.FlagRegisterMode = true;
            stoppedAt = rig.Acquisitions();
            clock.AheadMs += StallMs - 5000;
            stage = 1;
        } else if (stage == 1) {
            early[row] = replies[row];
            clock.AheadMs += 5000;
            polls = 0;
            stage = 2;
        } else if (replies[row] != "none" || ++polls > 250) {
            acquiredMeanwhile[row] = rig.Acquisitions() - stoppedAt;
            rig.Shell.FlagRegisterMode = false;
            if (!rig.Shell.RunOn) rig.Command("*Run");
            ++row;
            stage = 0;
        }
    });
    ASSERT_EQ(row, rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].Name);
        EXPECT_EQ(early[i], "none") << "held until its stall time";
        EXPECT_EQ(replies[i], rows[i].Reply);
        EXPECT_EQ(acquiredMeanwhile[i], 0);
    }
}

// One held run as a client starts it: the lines that prepare it, its command, its failure reply.
struct THeldRunCase {
    const char* Name;
    std::vector<const char*> Setup;
    const char* Command;
    const char* Failure;
    // The search sets the trigger's pattern settings as its result, or turns the lock off.
    bool SetsTheTrigger = false;
};

std::ostream& operator<<(std::ostream& out, const THeldRunCase& c) { return out << c.Name; }

// What ends it from outside, and what the settings are afterwards.
// AsBefore: every setting as before the run; Factory: as the factory setup; AsWithoutTheRun: as the
// same outside event leaves them without a run.
enum class TAfter { AsBefore, Factory, AsWithoutTheRun };
struct TOutsideEnd {
    const char* Name;
    // Another client's line, or (empty) the program's own event.
    const char* Line;
    std::function<void(test::TProgramRig&)> Event;
    TAfter After;
    const char* RunQuery;  // "*RUN?" afterwards, null: whatever the end left
};

const std::vector<THeldRunCase> HeldRunCases = {
    {"autoscale", {"GSS:A:Waweform Sinewave", "GSS:A:Frequency 1e8"}, "*AUTOSCALE", "ERROR"},
    {"pattern search",
     {"Ch2:Display OFF", "GSS:A:Waweform PRBS", "GSS:A:PrbsLength 7", "GSS:A:Frequency 1e9", "Trig:PattLen 200",
      "Trig:PatternLockMode Off"},
     "TRIG:PATTERNLOCKMODE AUTODETECT", "ERROR", true},
    {"channel calibration", {}, "FLASH:CALIBR:AUTOCALCH", "ERROR"},
    {"converter dark level", {"OEConv:Dest Ch1"}, "FLASH:OECALIBR:AUTODARKLVL", "ERROR"},
    {"TDR channel calibration",
     {"OEConv:Dest OEConv", "TDR:Mode TDR", "TDR:Ch1:Destination G1", "GSS:Ch1 A", "GSS:A:Waweform TDR"},
     "TDR:CH1:DOVERTCALIBR", "Calibration canceled."},
};

class HeldRunEndsDemo : public testing::TestWithParam<THeldRunCase> {};

// Started by one client and ended by each outside event in turn: the reply says failure at once (long
// before the stall time), a second client is answered throughout, every setting the run made is gone
// (the recalled setup or the mode switch stays), the acquisition is as the outside left it. Last, the
// program's end on a signal: the reply says failure and the settings saved for the next start are the
// user's, not the run's.
TEST_P(HeldRunEndsDemo, EveryOutsideEndRepliesTheRunsFailureAndPutsItsSetUpBack) {
    const THeldRunCase& run = GetParam();
    const auto handler = [](test::TProgramRig& rig, const char* path) {
        return FindSetting<TMainCommandHandler>(rig.Shell.CommandTree(), path);
    };
    const std::vector<TOutsideEnd> ends = {
        {"Stop from another client", "*STOPSINGLE STOP", {}, TAfter::AsBefore, "*RUN OFF"},
        {"Single from another client", "*STOPSINGLE SINGLE", {}, TAfter::AsBefore, "*RUN OFF"},
        {"the window's Stop/Single button", nullptr,
         [&](test::TProgramRig& rig) { handler(rig, "*StopSingle")->PressFromSwitcher(!rig.Shell.SingleOn); },
         TAfter::AsBefore, "*RUN OFF"},
        {"the instrument switched (and back)", "INSTR:CURRENT:SET ABSENT", {}, TAfter::AsWithoutTheRun, nullptr},
        {"a setup file recalled", "SAVE:SETUP:RECALL", {}, TAfter::AsBefore, nullptr},
        {"the factory setup recalled", "*DEFSETUP FACTORY", {}, TAfter::Factory, nullptr},
        {"a mode switch", "TDR:MODE TDT", {}, TAfter::AsWithoutTheRun, nullptr},
        {"Cancel", nullptr, [](test::TProgramRig& rig) { HeldRunsOf(rig.Shell).EndFromOutside(THeldRunEnd::Cancel); },
         TAfter::AsBefore, nullptr},
    };
    // The demo unit with the optics, generator, TDT and pattern-sync options.
    test::TProgramRig rig({.DemoOptions = 0xFF & ~(optOptics | optGenerators | optTDT)});
    std::ofstream(rig.Home.Path() / "~PatternLentgth.lst") << "63\n127\n255\n";
    test::TTwoClients clients(rig);
    std::vector<std::string>& arrived = clients.Arrived;
    std::string programEndReply = "none";
    std::vector<std::string> userSettings;
    const auto powerOffSetup = [&rig] {
        std::ifstream file(rig.Home.Path() / "Setup Files" / "~SetpPwrOffForDefaultDemo.set");
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);)
            if (!line.empty()) lines.push_back(line);
        return lines;
    };
    // The timebase's views in bits and lengths follow its scales; the search's result is the trigger's.
    const auto comparable = [&run](const std::vector<std::string>& lines) {
        std::set<std::string> kept;
        for (const std::string& line : lines) {
            bool view = false;
            for (const char* prefix : {"TB:BITSCALE", "TB:SCALEFOOT", "TB:SCALEINCH", "TB:SCALEMETRE"})
                view = view || line.starts_with(prefix);
            if (!view && !(run.SetsTheTrigger && line.starts_with("TRIG:"))) kept.insert(line);
        }
        return kept;
    };
    const auto differences = [&comparable](const std::vector<std::string>& want, const std::vector<std::string>& got) {
        const std::set<std::string> a = comparable(want), b = comparable(got);
        std::vector<std::string> diff;
        for (const std::string& line : a)
            if (!b.count(line)) diff.push_back("- " + line);
        for (const std::string& line : b)
            if (!a.count(line)) diff.push_back("+ " + line);
        return diff;
    };
    rig.RunSteps(280000, [&] {
        ASSERT_TRUE(clients.Connect());
        TCOMRC& service = rig.Features().Automation().Automation()->Service;
        const auto prepare = [&] {
            TInstrumentIdentity& id = rig.Shell.Identity()->Identity;
            if (id.ModelType == 0) id.ModelType = 1;
            id.Options |= optPatSyncTrig;
            rig.Shell.StartUpSteps.RunRow(rig.Shell, TStartUpRow::LoadPatternLengthList);
            for (const char* line : run.Setup) rig.Command(line);
        };
        rig.Command("*DEFSETUP FACTORY");
        const std::vector<std::string> factory = test::AllSettings(rig.Shell);
        for (const TOutsideEnd& end : ends) {
            SCOPED_TRACE(end.Name);
            prepare();
            ASSERT_TRUE(rig.CountOn(2));
            std::vector<std::string> expected = test::AllSettings(rig.Shell);
            rig.Command("SAVE:SETUP:FILENAME before");
            ASSERT_EQ(rig.Command("SAVE:SETUP:SAVE"), "");
            if (end.After == TAfter::Factory) expected = factory;
            const bool switches = end.Line && std::string_view(end.Line).starts_with("INSTR:");
            const auto backToTheDemo = [&] {
                if (!switches) return true;
                rig.Command("INSTR:CURRENT:SET DEFAULT_DEMO");
                return rig.Until([&] { return rig.Shell.AcqEnabled; }) && rig.CountOn(2);
            };
            if (end.After == TAfter::AsWithoutTheRun) {
                rig.Command(end.Line);
                ASSERT_TRUE(backToTheDemo());
                expected = test::AllSettings(rig.Shell);
                ASSERT_EQ(rig.Command("SAVE:SETUP:RECALL"), "");
                prepare();
                ASSERT_TRUE(rig.CountOn(2));
            }
            arrived.clear();
            clients.Modal.clear();
            clients.Send(clients.Runner, std::string(run.Command) + "\n");
            ASSERT_TRUE(rig.UntilTurn([&] { return service.Deferred() || !arrived.empty(); }));
            ASSERT_EQ(arrived, std::vector<std::string>{}) << "not held";
            ASSERT_TRUE(HeldRunsOf(rig.Shell).Busy());
            clients.Send(clients.Other, "HEADER?\n");
            ASSERT_TRUE(rig.Until([&] { return !arrived.empty(); }));
            ASSERT_EQ(arrived.front(), "other: HEADER ON") << "the second client waited";
            ASSERT_TRUE(HeldRunsOf(rig.Shell).Busy()) << "the run ended by itself";
            if (end.Line) {
                clients.Send(clients.Other, std::string(end.Line) + "\n");
            } else {
                end.Event(rig);
            }
            // Far sooner than the 10 s a stall would take.
            ASSERT_TRUE(rig.Until([&] { return arrived.size() >= 2 + (end.Line ? 1 : 0); }, 5000));
            EXPECT_NE(std::find(arrived.begin(), arrived.end(), std::string("run: ") + run.Failure), arrived.end());
            EXPECT_FALSE(HeldRunsOf(rig.Shell).Busy());
            EXPECT_EQ(clients.Modal, std::vector<std::string>{});
            if (end.RunQuery) {
                EXPECT_EQ(rig.Command("*RUN?"), end.RunQuery);
            }
            ASSERT_TRUE(backToTheDemo());
            EXPECT_EQ(differences(expected, test::AllSettings(rig.Shell)), std::vector<std::string>{});
            rig.Command("*DEFSETUP FACTORY");
            rig.Command("*RUN");
            ASSERT_TRUE(rig.CountOn(2));
        }
        // The program ends on a signal while the run goes on.
        prepare();
        ASSERT_TRUE(rig.CountOn(2));
        userSettings = test::AllSettings(rig.Shell);
        std::string ignored;
        service.Execute(run.Command, ignored, 0, [&](const std::string& reply) { programEndReply = reply; });
        ASSERT_TRUE(service.Deferred());
        ASSERT_TRUE(clients.Disconnect());
        std::raise(SIGTERM);
        EXPECT_TRUE(rig.Until([&] { return programEndReply != "none"; }, 5000));
    });
    EXPECT_EQ(programEndReply, run.Failure);
    EXPECT_EQ(differences(userSettings, powerOffSetup()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(EveryRun, HeldRunEndsDemo, testing::ValuesIn(HeldRunCases),
                         [](const testing::TestParamInfo<THeldRunCase>& info) {
                             std::string name;
                             for (const char* c = info.param.Name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

}  // namespace
}  // namespace vt
