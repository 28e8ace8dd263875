// Numeric settings: value texts, multipliers, limits, grid, stepping kinds, colours.
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

#include "core/InternalError.h"
#include "core/CommandTree.h"
#include "core/UndoBuffer.h"
#include "core/RecordingControl.h"

using namespace vt;
using vt::test::TRecordingControl;

namespace {

// Limits are given by name only: a positional list (where a minimum and a maximum could swap) does not
// compile.
static_assert(!std::is_constructible_v<TEditConfig, double, double, double>);
static_assert(!std::is_constructible_v<TEditOptions, double>);
static_assert(std::is_default_constructible_v<TEditConfig>);

class EditTest : public ::testing::Test {
protected:
    // With internal set to true the text is run as a setup line: as the tests below show, answers
    // then put units in parentheses and the correction callback is skipped.
    std::string Run(std::string_view s, bool internal = false) { return tree->ExecuteCommandString(s, internal); }
    // Each call adds one double setting below the root; the reference stays usable for the rest of
    // the test because the tree owns the handler.
    TDoubleEditHandler& Double(std::string_view path, TEditConfig config, double initial = 0) {
        return root.AddDoubleEditHandler(path, {.Initial = initial, .Config = std::move(config)});
    }

    // The tree is declared before root because root is bound from it during construction; swapping
    // the two would read a null tree.
    std::unique_ptr<TCommandTree> tree = CreateCommandTree();
    TSpider& root = tree->Root();
};

TEST(NumberText, MultipliersAndRefusedTexts) {
    // A refused text returns the sentinel -12345. None of the valid readings below equals it, so a
    // value equal to the sentinel means the parse failed.
    auto read = [](std::string_view t) {
        double v = -12345;
        return ParseNumberWithMultiplier(t, v) ? v : -12345.0;
    };
    EXPECT_DOUBLE_EQ(read("2MEG"), 2e6);
    // A capital M is milli, the same as m; only MEG means mega.
    EXPECT_DOUBLE_EQ(read("2M"), 2e-3);
    EXPECT_DOUBLE_EQ(read("2m"), 2e-3);
    EXPECT_DOUBLE_EQ(read("2 meg(Hz)"), 2e6);
    EXPECT_DOUBLE_EQ(read("2MHZ"), 2e-3) << "only M followed by EG is mega";
    EXPECT_DOUBLE_EQ(read("500u"), 5e-4);
    // The two bytes are the UTF-8 micro sign, read the same as u.
    EXPECT_DOUBLE_EQ(read("500 \xC2\xB5(V)"), 5e-4);
    EXPECT_DOUBLE_EQ(read("1.5 k"), 1500);
    EXPECT_DOUBLE_EQ(read("3f"), 3e-15);
    EXPECT_DOUBLE_EQ(read("3p"), 3e-12);
    EXPECT_DOUBLE_EQ(read("3n"), 3e-9);
    EXPECT_DOUBLE_EQ(read("3G"), 3e9);
    EXPECT_DOUBLE_EQ(read("3T"), 3e12);
    EXPECT_DOUBLE_EQ(read("-1.5E-3V"), -1.5e-3);
    EXPECT_DOUBLE_EQ(read("+.5"), 0.5);
    // A blank and a unit in parentheses after the number are ignored.
    EXPECT_DOUBLE_EQ(read("7 (pts)"), 7);
    EXPECT_DOUBLE_EQ(read("7 "), 7);
    EXPECT_EQ(read("abc"), -12345.0);
    EXPECT_EQ(read("1.2.3V"), -12345.0) << "the number before the text must read cleanly";
    EXPECT_EQ(read("--1"), -12345.0);
    EXPECT_EQ(read(""), -12345.0);
    // A decimal comma is no number here, however it goes on; a comma not before a digit is a unit.
    for (const char* comma : {"0,05", "1,5E-9", "-1,000", " 7,5 mV", "1E3,5"}) {
        EXPECT_EQ(read(comma), -12345.0) << comma;
        EXPECT_TRUE(HasDecimalComma(comma)) << comma;
    }
    // A comma followed by a letter is taken as part of the unit, so this reads as 5.
    EXPECT_DOUBLE_EQ(read("5,V"), 5);
    EXPECT_FALSE(HasDecimalComma("2.5E-5,"));
    EXPECT_FALSE(HasDecimalComma("A,1"));
}

TEST_F(EditTest, ParametersThroughTheCommandTree) {
    // Resolution 1e-6 keeps every value below on its grid, and the limits run from 1e-3 to 1.
    auto& h = Double("Ch1:Scale", {.Minimum = 1e-3, .Default = 0.1, .Maximum = 1, .Resolution = 1e-6,
                                   .Units = "V", .FormatMode = 3, .Digits = 3},
                     0.1);
    Run("CH1:SCALE 2M");
    EXPECT_DOUBLE_EQ(h.GetValue(), 2e-3);
    // 500u is 5e-4, which is below the 1e-3 minimum.
    Run("CH1:SCALE 500u");
    EXPECT_DOUBLE_EQ(h.GetValue(), 1e-3) << "clamped to the minimum";
    Run("CH1:SCALE volts");
    EXPECT_DOUBLE_EQ(h.GetValue(), 1e-3) << "letters only change nothing";
    Run("CH1:SCALE MAX");
    EXPECT_DOUBLE_EQ(h.GetValue(), 1);
    // MID sets the configured default, 0.1.
    Run("CH1:SCALE mid");
    EXPECT_DOUBLE_EQ(h.GetValue(), 0.1);
    Run("CH1:SCALE MIN");
    EXPECT_DOUBLE_EQ(h.GetValue(), 1e-3);
    // Whatever these steps do, the value is back at the minimum afterwards.
    Run("CH1:SCALE UP");
    Run("CH1:SCALE DOWN 3");
    Run("CH1:SCALE STEPCOARSE");
    EXPECT_DOUBLE_EQ(h.GetValue(), 1e-3);
    Run("CH1:SCALE 250 mV");
    EXPECT_DOUBLE_EQ(h.GetValue(), 0.25);
    // The plain answer writes mV; the setup form writes m(V) so the line reads back as a command.
    EXPECT_EQ(Run("CH1:SCALE?"), "CH1:SCALE 250 mV");
    EXPECT_EQ(Run("CH1:SCALE?", true), "CH1:SCALE 250 m(V)");
    Run("HEADER OFF");
    // HEADER OFF drops the command name; the setup form keeps its leading blank.
    EXPECT_EQ(Run("CH1:SCALE?"), "250 mV");
    EXPECT_EQ(Run("CH1:SCALE?", true), " 250 m(V)");
    EXPECT_EQ(Run("CH1:SCALE? 1"), "1 V") << "a query applies its parameter first";
    // A decimal comma is refused, from a script, a query or a setup line, and the value stays.
    EXPECT_EQ(Run("CH1:SCALE 0,05"), "ERROR");
    EXPECT_EQ(Run("CH1:SCALE? 0,5"), "ERROR");
    EXPECT_EQ(Run("CH1:SCALE 0,05", true), "ERROR");
    // The value is still 1, the one applied by the query on the line above, so none of the three
    // comma texts changed it.
    EXPECT_DOUBLE_EQ(h.GetValue(), 1);
}

TEST_F(EditTest, IntegerTextsKeepTheirTrailingBlank) {
    auto& n = root.AddIntEditHandler("Acq:Avg", {.Initial = 16, .Config = {.Minimum = 1, .Maximum = 4096}});
    auto& p = root.AddIntEditHandler("Acq:Points", {.Initial = 512, .Config = {.Minimum = 16, .Maximum = 4096,
                                                                               .Units = "pts"}});
    // With no units, the integer answer still ends in the blank that would separate a unit.
    EXPECT_EQ(Run("ACQ:AVG?"), "ACQ:AVG 16 ");
    EXPECT_EQ(Run("ACQ:POINTS?"), "ACQ:POINTS 512 pts");
    EXPECT_EQ(Run("ACQ:POINTS?", true), "ACQ:POINTS 512 (pts)");
    // 2.6 rounds to the nearest integer, 3.
    Run("ACQ:AVG 2.6");
    EXPECT_EQ(n.GetValue(), 3);
    Run("ACQ:AVG 2.5");
    EXPECT_EQ(n.GetValue(), 2) << "halves go to the even neighbour";
    Run("ACQ:AVG 1e9");
    EXPECT_EQ(n.GetValue(), 4096);
    Run("ACQ:POINTS 2k");
    EXPECT_EQ(p.GetValue(), 2000);
    // The free GetValue of a null integer handler gives 0 and does not throw.
    EXPECT_EQ(GetValue(static_cast<TIntEditHandler*>(nullptr)), 0);
}

TEST_F(EditTest, MegaIsWrittenSoThatItReadsBack) {
    auto& f = Double("Gen:Freq", {.Minimum = 0, .Maximum = 1e10, .Resolution = 1, .Units = "Hz", .FormatMode = 3,
                                  .Digits = 4},
                     2e6);
    EXPECT_EQ(Run("GEN:FREQ?"), "GEN:FREQ 2 MHz");
    // Setup lines write MEG, because an M would read back as milli (see 2M above).
    EXPECT_EQ(Run("GEN:FREQ?", true), "GEN:FREQ 2 MEG(Hz)");
    Run("GEN:FREQ 2 MEG(Hz)", true);
    EXPECT_DOUBLE_EQ(f.GetValue(), 2e6);
    // Setup lines keep every digit the grid allows, not only the digits shown.
    Run("GEN:FREQ 1234567");
    EXPECT_EQ(Run("GEN:FREQ?"), "GEN:FREQ 1.235 MHz");
    const std::string line = Run("GEN:FREQ?", true);
    Run("GEN:FREQ 1");
    Run(line, true);
    EXPECT_DOUBLE_EQ(f.GetValue(), 1234567);
}

TEST_F(EditTest, GridDecidesWhetherADoubleChanged) {
    int after = 0;
    auto& h = root.AddDoubleEditHandler("X", {.Initial = 1.0, .Config = {.Minimum = 0, .Maximum = 10, .Resolution = 0.001},
                                              .AfterChange = [&](THandler&) { ++after; }});
    // 1.0004 rounds to the 0.001 grid as 1.000, which is the current value. SetValue therefore
    // returns false and AfterChange is not called.
    EXPECT_FALSE(h.SetValue(1.0004));
    EXPECT_DOUBLE_EQ(h.GetValue(), 1.0);
    EXPECT_EQ(after, 0);
    EXPECT_TRUE(h.SetValue(1.0016));
    EXPECT_DOUBLE_EQ(h.GetValue(), 1.002);
    // Snapped settings use the fine step as grid.
    auto& s = root.AddDoubleEditHandler("S", {.Config = {.Minimum = 0, .Maximum = 100, .CoarseStep = 1,
                                                         .CoarseKind = skSnapped125, .FineStep = 0.5,
                                                         .FineKind = skGrid, .Resolution = 0.001}});
    // On the 0.5 fine grid, 3.3 is 0.2 from 3.5 and 0.3 from 3.0, so it becomes 3.5.
    s.SetValue(3.3);
    EXPECT_DOUBLE_EQ(s.GetValue(), 3.5);
}

TEST_F(EditTest, CorrectionOnlyForRemoteAndTypedValues) {
    auto& h = root.AddDoubleEditHandler(
        "X", {.Config = {.Minimum = -100, .Maximum = 100, .Resolution = 0.001,
                         .OnCorrect = [](TEditHandler&, double v) { return std::round(v); }}});
    // A remote command goes through OnCorrect, so 2.4 is rounded to 2. The setup line on the next
    // line is not corrected.
    Run("X 2.4");
    EXPECT_DOUBLE_EQ(h.GetValue(), 2);
    Run("X 2.4", true);
    EXPECT_DOUBLE_EQ(h.GetValue(), 2.4);
    // A value from a switcher counts as typed and is corrected: 7.7 becomes 8.
    h.SetValueFromSwitcher(7.7);
    EXPECT_DOUBLE_EQ(h.GetValue(), 8);
    h.SetOnFormat([](TEditHandler&, double v) { return v > 5 ? std::string("big") : std::string("small"); });
    EXPECT_EQ(Run("X?"), "X big");
    EXPECT_EQ(Run("X?", true), "X 8 ") << "setup lines never use the format callback";
}

TEST_F(EditTest, TypedValueSnapsToTheCoarseGridWithoutAFineStep) {
    auto& grid = Double("G", {.Minimum = 0, .Maximum = 100, .CoarseStep = 0.5, .CoarseKind = skGrid,
                              .Resolution = 0.001});
    // With no fine step, the coarse grid of 0.5 snaps 1.3 to 1.5.
    grid.SetValueFromSwitcher(1.3);
    EXPECT_DOUBLE_EQ(grid.GetValue(), 1.5);
    auto& s125 = Double("K", {.Minimum = 0, .Maximum = 100, .CoarseStep = 1, .CoarseKind = sk125,
                              .Resolution = 0.001});
    // A 1-2-5 coarse series has no 3, so 3.0 lands on 2.
    s125.SetValueFromSwitcher(3.0);
    EXPECT_DOUBLE_EQ(s125.GetValue(), 2);
    auto& fine = Double("F", {.Minimum = 0, .Maximum = 100, .CoarseStep = 1, .CoarseKind = sk125,
                              .FineStep = 0.1, .FineKind = skGrid, .Resolution = 0.001});
    // With a fine grid present, 3.0 is already a grid point and stays.
    fine.SetValueFromSwitcher(3.0);
    EXPECT_DOUBLE_EQ(fine.GetValue(), 3.0);
    // Special value 2 gives the maximum and special value 0 gives the minimum.
    fine.SetSpecialValue(2);
    EXPECT_DOUBLE_EQ(fine.GetValue(), 100);
    fine.SetSpecialValue(0);
    EXPECT_DOUBLE_EQ(fine.GetValue(), 0);
}

TEST_F(EditTest, LimitsClampTheValueAsProgram) {
    std::vector<int> who;
    auto& h = root.AddDoubleEditHandler("X", {.Initial = 5, .Config = {.Minimum = 0, .Default = 4, .Maximum = 10,
                                                                       .Resolution = 0.01},
                                              .AfterChange = [&](THandler& x) { who.push_back(x.GetWhoChanged()); }});
    // Lowering the maximum below the value of 5 clamps it to 3. The one change callback is marked
    // as made by the program.
    h.SetMaxValue(3);
    EXPECT_DOUBLE_EQ(h.GetValue(), 3);
    EXPECT_EQ(who, std::vector<int>{wcvProgram});
    h.SetMaxValue(-1);
    EXPECT_DOUBLE_EQ(h.MinValue(), -1) << "the minimum follows a maximum below it";
    EXPECT_DOUBLE_EQ(h.GetValue(), -1);
    // A minimum above the current maximum of -1 pulls the maximum up to it.
    h.SetMinValue(2);
    EXPECT_DOUBLE_EQ(h.MaxValue(), 2);
    EXPECT_DOUBLE_EQ(h.GetValue(), 2);
    h.SetMaxValue(10);
    Run("X MID");
    EXPECT_DOUBLE_EQ(h.GetValue(), 4);
    h.SetDefaultValue(-50);
    Run("X MID");
    EXPECT_DOUBLE_EQ(h.GetValue(), 2) << "the default is clamped into the limits";
    // A minimum above the maximum at creation throws EInternalError.
    EXPECT_THROW(root.AddDoubleEditHandler("Y", {.Config = {.Minimum = 5, .Maximum = 1}}), EInternalError);

    // Limits off the grid: the value takes the grid point inside them, never one beyond.
    auto& off = Double("Z", {.Minimum = -1.06, .Maximum = 1.06, .Resolution = 0.1});
    // 5 is clamped to 1.06, and the nearest point on the 0.1 grid inside the limits is 1.0.
    Run("Z 5");
    EXPECT_DOUBLE_EQ(off.GetValue(), 1.0);
    Run("Z MIN");
    EXPECT_DOUBLE_EQ(off.GetValue(), -1.0);
    auto& narrow = Double("N", {.Minimum = 0.42, .Maximum = 0.49, .Resolution = 0.1}, 0.43);
    Run("N 1");
    EXPECT_DOUBLE_EQ(narrow.GetValue(), 0.49) << "no grid point inside: the limit itself";
    auto& exact = Double("E", {.Minimum = 0, .Maximum = 0.3, .Resolution = 0.1});
    Run("E 0.3");
    EXPECT_NEAR(exact.GetValue(), 0.3, 1e-12) << "a limit on the grid is reached";
    // An integer setting with maximum 10.6 stops at 10, the last whole number inside.
    auto& whole = root.AddIntEditHandler("W", {.Config = {.Minimum = 0, .Maximum = 10.6}});
    Run("W 20");
    EXPECT_EQ(whole.GetValue(), 10);
}

TEST_F(EditTest, ConfigureBoundsTheResolution) {
    auto& h = Double("X", {.Minimum = 0, .Maximum = 10, .Resolution = 1}, 5.3);
    TRecordingControl c;
    h.RegisterSwitcher(c);
    // A resolution of 1 is asked for, yet the result is 0.005, half the 0.01 fine step. The 5.3
    // start value is clamped to the new maximum, 4.
    h.Configure({.Minimum = 0, .Maximum = 4, .FineStep = 0.01, .FineKind = skGrid, .Resolution = 1, .Units = "s"});
    EXPECT_DOUBLE_EQ(h.Resolution(), 0.005);
    EXPECT_DOUBLE_EQ(h.GetValue(), 4);
    EXPECT_EQ(h.Units(), "s");
    // At least two notifications reach the switcher, because both the limits and the value
    // changed.
    EXPECT_GE(c.Changes, 2);
    // A resolution of 1e-15 with a maximum of 1e6 comes out as 1e-6.
    h.Configure({.Minimum = 0, .Maximum = 1e6, .Resolution = 1e-15});
    EXPECT_DOUBLE_EQ(h.Resolution(), 1e-6);
}

// Each case is one step: a coarse and a fine kind with their step sizes, a start value, the step
// action, and the expected value.
struct StepCase {
    int coarseKind;
    double coarse;
    int fineKind;
    double fine;
    double from;
    int action;
    double expect;
};

class StepKinds : public EditTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepKinds, OneStep) {
    const StepCase& c = GetParam();
    // The limits of -1000 and 1000 lie far from every case, so no expected value is a clamp.
    auto& h = Double("X", {.Minimum = -1000, .Maximum = 1000, .CoarseStep = c.coarse, .CoarseKind = c.coarseKind,
                           .FineStep = c.fine, .FineKind = c.fineKind, .Resolution = 1e-6},
                     c.from);
    // Starting at -1 shows whether the change callback ran at all.
    int direction = -1;
    // Inside the change, StepDirection is 1 for up and 2 for down. After Step returns it is 0
    // again.
    h.SetOnAfterChange([&](THandler&) { direction = h.StepDirection(); });
    h.Step(c.action);
    EXPECT_NEAR(h.GetValue(), c.expect, 1e-9);
    // The direction is checked only when the value moved, since no callback runs otherwise.
    if (c.expect != c.from) {
        EXPECT_EQ(direction, (c.action == saCoarseUp || c.action == saFineUp) ? 1 : 2);
    }
    EXPECT_EQ(h.StepDirection(), 0);
}

// Worked cases: on a 0.5 grid, 1.2 goes up to 1.5 and 1.5 goes up to 2.0. With a proportional step
// of 0.1, 3.0 becomes 3.2 or 2.8. In a 1-2-5 series, 2 and 3 both go up to 5. The dB ladder moves
// between 6 and 10. A snapped 1-2-5 step from 0 goes up by the fine step to 0.5. A kind of skNone
// leaves 5 unchanged.
INSTANTIATE_TEST_SUITE_P(
    Edit, StepKinds,
    ::testing::Values(StepCase{skGrid, 0.5, skNone, 0, 1.2, saCoarseUp, 1.5},
                      StepCase{skGrid, 0.5, skNone, 0, 1.5, saCoarseUp, 2.0},
                      StepCase{skGrid, 0.5, skNone, 0, 1.2, saCoarseDown, 1.0},
                      StepCase{skNone, 0, skLinear, 0.3, 1.0, saFineUp, 1.3},
                      StepCase{skNone, 0, skLinear, 0.3, 1.0, saFineDown, 0.7},
                      StepCase{skProportional, 0.1, skNone, 0, 3.0, saCoarseUp, 3.2},
                      StepCase{skProportional, 0.1, skNone, 0, 3.0, saCoarseDown, 2.8},
                      StepCase{sk125, 1, skNone, 0, 2.0, saCoarseUp, 5.0},
                      StepCase{sk125, 1, skNone, 0, 3.0, saCoarseUp, 5.0},
                      StepCase{sk125, 1, skNone, 0, 2.0, saCoarseDown, 1.0},
                      StepCase{skPowerOf2, 1, skNone, 1, 4.0, saCoarseUp, 8.0},
                      StepCase{skPowerOf2, 1, skNone, 1, 4.0, saCoarseDown, 2.0},
                      StepCase{skPowerOf2, 1, skNone, 1, 0.5, saCoarseUp, 1.5},
                      StepCase{skDouble, 1, skNone, 0, 3.0, saCoarseUp, 6.0},
                      StepCase{skDouble, 1, skNone, 0, 3.0, saCoarseDown, 1.5},
                      StepCase{skDbLadder, 1, skNone, 0, 6.0, saCoarseUp, 10.0},
                      StepCase{skDbLadder, 1, skNone, 0, 10.0, saCoarseDown, 6.0},
                      StepCase{skSnapped125, 1, skGrid, 0.5, 0.0, saCoarseUp, 0.5},
                      StepCase{skSnapped125, 1, skGrid, 0.5, 2.0, saCoarseUp, 5.0},
                      StepCase{skSnapped125, 1, skGrid, 0.5, 5.0, saCoarseDown, 2.0},
                      StepCase{skNone, 1, skNone, 0, 5.0, saCoarseUp, 5.0}),
    [](const ::testing::TestParamInfo<StepCase>& info) {
        const StepCase& c = info.param;
        // Fine is decided by action >= saFineUp, which relies on the fine actions coming after the
        // coarse ones. The index is added because kind and direction repeat across cases.
        const bool fine = c.action >= saFineUp;
        const bool up = c.action == saCoarseUp || c.action == saFineUp;
        return std::string(fine ? "Fine" : "Coarse") + "Kind" + std::to_string(fine ? c.fineKind : c.coarseKind) +
               (up ? "Up" : "Down") + "_" + std::to_string(info.index);
    });

TEST_F(EditTest, HeldKeyRecordsOneUndoStep) {
    TUndoBuffer undo;
    // The undo buffer must be enabled and attached to the tree before the steps so that the run is
    // recorded.
    undo.SetEnabled(true);
    tree->SetUndoBuffer(&undo);
    auto& h = Double("X", {.Minimum = 0, .Maximum = 100, .FineStep = 1, .FineKind = skLinear, .Resolution = 0.001});
    // A fine step starts a run that stays active until saEndOfRun. The saRepeat calls in between
    // each add one more fine step.
    h.Step(saFineUp);
    EXPECT_TRUE(h.RunActive());
    h.Step(saRepeat);
    h.Step(saRepeat);
    h.Step(saEndOfRun);
    EXPECT_FALSE(h.RunActive());
    // Three steps of 1 from 0 give 3.
    EXPECT_DOUBLE_EQ(h.GetValue(), 3);
    h.SetValue(50);  // a program change during no run still records
    // One undo gives back a single entry with the text 0, the value before the run. It leaves
    // nothing more to undo.
    auto list = undo.Undo();
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->front().Text, "0");
    EXPECT_TRUE(undo.UndoEmpty()) << "the whole run is one step";
}

TEST_F(EditTest, StepCallbackMayMakeTheStepItself) {
    auto& h = Double("X", {.Minimum = 0, .Maximum = 100, .FineStep = 1, .FineKind = skLinear, .Resolution = 0.001});
    std::vector<std::string> seen;
    // The callback gets the current value and the fine and up flags. Here it sets the value itself
    // and returns true.
    h.SetOnStep([&](TEditHandler& e, double v, bool fine, bool up) {
        seen.push_back(std::to_string(static_cast<int>(v)) + (fine ? "F" : "C") + (up ? "U" : "D"));
        e.SetValue(42);
        return true;
    });
    h.Step(saFineDown);
    EXPECT_EQ(seen, std::vector<std::string>{"0FD"});
    EXPECT_DOUBLE_EQ(h.GetValue(), 42);
    // A repeat calls the callback again with the current value, 42, and the direction of the last
    // step, fine down.
    h.Step(saRepeat);
    EXPECT_EQ(seen.back(), "42FD");
}

class TFakeColors : public IColorSettings {
public:
    // The trace colour packs the source into its low bits with a nonzero top byte. This lets the
    // test see both the source used and that the top byte is dropped.
    TColor TraceColor(int source) const override { return TColor(0xAA000000u | (0x100u * source + 7)); }
    TColor BackgroundColor() const override { return TColor(0xFF123456u); }
    THandler* TraceColorHandler(int) const override { return Trace; }
    THandler* BackgroundColorHandler() const override { return Back; }
    THandler* Trace = nullptr;
    THandler* Back = nullptr;
};

TEST_F(EditTest, ColoursFollowTheSourceOrTheHighlight) {
    auto& h = Double("X", {.Minimum = 0, .Maximum = 1});
    // With no colour source and no highlight, the handler is white on black.
    EXPECT_EQ(h.TextColor(), clWhite);
    EXPECT_EQ(h.BackColor(), clBlack);
    TRecordingControl c;
    h.RegisterSwitcher(c);
    h.SetHighlighted(true);
    EXPECT_EQ(h.TextColor(), clYellow);
    EXPECT_EQ(h.BackColor(), clRed);
    // The highlight changes both colours and the switcher sees two notifications. Setting it again
    // changes neither and adds none.
    EXPECT_EQ(c.Changes, 2);
    h.SetHighlighted(true);
    EXPECT_EQ(c.Changes, 2) << "no notification without a colour change";

    TFakeColors colors;
    auto& trace = root.AddIntEditHandler("Displ:Color2", {.Config = {.Maximum = 0xFFFFFF}});
    auto& back = root.AddIntEditHandler("Displ:Back", {.Config = {.Maximum = 0xFFFFFF}});
    colors.Trace = &trace;
    colors.Back = &back;
    tree->SetColorSettings(&colors);
    h.SetColorSource(2);
    // Source 2 gives 0xAA000207, shown as 0x207 once the top byte is dropped.
    EXPECT_EQ(h.TextColor(), TColor(0x207u));
    EXPECT_EQ(h.BackColor(), TColor(0x123456u)) << "low 24 bits only";
    // Choosing a source binds the handler as a switcher on both colour settings, so a change there
    // reaches it.
    EXPECT_EQ(trace.SwitcherCount(), 1);
    EXPECT_EQ(back.SwitcherCount(), 1);
    h.SetColorSource(NoColorSource);
    EXPECT_EQ(trace.SwitcherCount(), 0) << "the colour bindings move with the source";
    // Without a source, the highlight colour, yellow, applies again.
    EXPECT_EQ(h.TextColor(), clYellow);
    // A source given in the options binds at creation: source 3 gives 0x307, and the background
    // binding is back to one.
    auto& y = root.AddDoubleEditHandler("Y", {.Config = {.Maximum = 1}, .ColorSource = 3});
    EXPECT_EQ(y.TextColor(), TColor(0x307u));
    EXPECT_EQ(back.SwitcherCount(), 1);
    // colors is destroyed at the end of this body while the tree lives on in the fixture, so the
    // tree is given null first.
    tree->SetColorSettings(nullptr);
}

}  // namespace
