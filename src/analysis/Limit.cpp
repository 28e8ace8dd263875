/*
 * Runs a limit test on the measurement list's statistic slots. CreateLimitHandlers registers the
 * global settings and the settings of each slot in the command tree; until then every handler
 * pointer is null, and most methods check for that. RefreshLimitParameters seeds limits from each
 * slot's statistics and enables only the settings that the chosen modes use. LimitTestAcquisition
 * is called once per acquisition: it judges each active slot's value against its limits, combines
 * the verdicts by the If rule, and may beep, save the waveforms of the deciding sources, or stop
 * the run. The flag OwnWrite_ marks writes made by this code, so that seeding never overwrites a
 * value the user set.
 */
#include "analysis/Limit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "acq/MainCommandKeys.h"
#include "acq/SaveRecall.h"
#include "acq/WaveformSaves.h"
#include "analysis/HisticonStatistics.h"
#include "analysis/LimitSettingKeys.h"
#include "analysis/MeasCalc.h"
#include "analysis/MeasurementReadouts.h"
#include "core/AnalysisSettingKeys.h"
#include "core/AsciiText.h"
#include "core/CommandTree.h"
#include "core/EditHandlers.h"
#include "core/EngineeringText.h"
#include "core/Handlers.h"
#include "core/InternalError.h"
#include "core/MenuKinds.h"
#include "core/Numeric.h"
#include "core/FileNamePlacement.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "core/StepSeries.h"
#include "core/UserServices.h"
#include "core/WindowBindings.h"

namespace vt {

namespace {

// Mode 0 (Center) derives the low and up limits on every pass as a centre plus or minus a delta.
constexpr int ModeCenter = 0;
// Mode 1 (Limit) takes the limits as they stand.
constexpr int CenterUserDef = 1;
// Indices of the Delta items "StdDev,UserDef,UserPerc", which choose how the half-width around the
// centre is found.
constexpr int DeltaStdDev = 0;
constexpr int DeltaUserDef = 1;
constexpr int DeltaUserPerc = 2;
// FailWhen items are "Outside,Inside,Always"; index 2 has no name here and fails every pass.
constexpr int FailOutside = 0;
constexpr int FailInside = 1;
// NotFound item 0 (Ignore) neither fails nor passes, so the slot does not take part in the
// verdict.
constexpr int NotFoundFail = 1;
constexpr int NotFoundPass = 2;
// RunUntil item 0 (StopBtn) never ends the test by itself.
constexpr int UntilFailur = 1;
constexpr int UntilWfm = 2;
// Bits of the Action mask, in the order of its items "Beep,Save,Stop".
constexpr std::uint32_t ActBeep = 1u << 0;
constexpr std::uint32_t ActSave = 1u << 1;
constexpr std::uint32_t ActStop = 1u << 2;
// The edge of the edit ranges for limit values.
constexpr double Big = 1e32;
constexpr int ExponentMode = 3;  // engineering form: a prefix for each power of a thousand
// Item index of Save in the Action check handler; its bit is ActSave.
constexpr int ActSaveItem = 1;
// Ch1 .. S2: the sources a record of which can be saved.
constexpr int SavedSourceCount = 14;
constexpr int FormatCount = 3;
constexpr const char* SaveFilter =
    "Binary format (*.wfm)|*.wfm|Verbose format (*.txt)|*.txt|Y values formats (*.txty)|*.txty";

// A limit shows the digits its edit step needs, and one more: a seeded value lies off the step's
// grid, and a value read and written back must stay the same limit to well within one step. A
// seeded step is never finer than a ten-thousandth of the mean, so seven digits hold every seeded
// value; they also keep a value shown before seeding (step 1e-12) within its field. The form is the
// engineering one the measurement readouts use ("-996.92 ps").
std::string StepDigitsText(TEditHandler& h, double v) {
    // Example: v = 123.4 and step 0.05 give lead = 2 and last = -2 - 1 = -3, so 2 + 3 + 1 = 6
    // digits, clamped between the handler's own digits and 7.
    constexpr int MostDigits = 7;
    int digits = h.Digits();
    const double step = h.FineStep();
    // Zero, undefined, tiny or non-finite values, or a step of zero or less, keep the handler's
    // own digit count.
    if (std::isfinite(v) && !IsUndefinedValue(v) && std::fabs(v) >= 1e-15 && step > 0) {
        const int lead = static_cast<int>(std::floor(std::log10(std::fabs(v))));
        const int last = static_cast<int>(std::floor(std::log10(step))) - 1;
        digits = std::clamp(lead - last + 1, h.Digits(), MostDigits);
    }
    return FloatToEngStr(ExponentMode, digits, false, false, v) + h.Units();
}

// Builds an edit range with linear coarse and fine steps; the default sits between lo and hi.
TEditConfig Range(double lo, double init, double hi, double fine, double coarse, std::string units = {}) {
    return TEditConfig{.Minimum = lo, .Default = init, .Maximum = hi, .CoarseStep = coarse, .CoarseKind = skLinear,
                       .FineStep = fine, .FineKind = skLinear, .Units = std::move(units)};
}

// The same range, but shown with the step-dependent digits of StepDigitsText.
TEditConfig RealRange(double lo, double init, double hi, double fine, double coarse, std::string units = {}) {
    TEditConfig c = Range(lo, init, hi, fine, coarse, std::move(units));
    c.OnFormat = StepDigitsText;
    return c;
}

// A handler that is not registered reads as its first item.
int ChoiceOf(const TRadioSwHandler* h) { return h ? h->GetItemIndex() : 0; }

// A source outside the savable ones gives no bit, so it is never saved.
std::uint32_t SourceBit(int source) { return source >= 0 && source < SavedSourceCount ? 1u << source : 0u; }

// Disabling is skipped for a handler that is not registered.
void Enable(THandler* h, bool on) {
    if (h) h->SetDisabled(!on);
}

}  // namespace

// Only keeps the references; the handlers exist once CreateLimitHandlers has run.
TLimitTest::TLimitTest(TShell& shell, TMeasCalc& calc, TMeasList& list, TMeasReadouts& readouts)
    : Shell_(shell), Calc_(calc), List_(list), Readouts_(readouts) {}

// ------------------------------------------------------------------------------ registration

void TLimitTest::CreateLimitHandlers(TCommandTree& tree) {
    TSpider& root = tree.Root();
    // Chooses the slot the menu shows; RefreshLimitParameters disables the items of unprimed slots
    // by bit.
    NPar_ = &root.AddRadioHandler(AnalysisKeys.LimitSlot, {.Items = "1,2,3,4"});
    TestOn_ = &root.AddOnOffHandler(AnalysisKeys.LimitTestOn, {.AfterChange = [this](THandler&) { TestOnAfter(); }});
    RunUntil_ = &root.AddRadioHandler(AnalysisKeys.LimitRunUntil, {.Items = "StopBtn,Failur,Wfm",
                                                         .AfterChange = [this](THandler&) { RefreshLimitParameters(); }});
    // Failures that end the test when RunUntil is Failur.
    FailuresLimit_ = &root.AddIntEditHandler(
        LimitKeys.Failures, {.Config = Range(1, 10, 10000, 1, 10, Shell_.LangStr("Lowfailures"))});
    // Tested waveforms that end the test when RunUntil is Wfm.
    NWfms_ = &root.AddIntEditHandler(LimitKeys.NWfms, {.Config = Range(1, 200, 1000000, 1, 100, Shell_.LangStr("wfm"))});
    Action_ = &root.AddCheckHandler(LimitKeys.Action, {.Items = "Beep,Save,Stop",
                                                     .BeforeChange = [this](THandler& h) {
                                                         // The mask before the change, so that ActionAfter
                                                         // can see whether Save was just switched on.
                                                         ActionBefore_ = static_cast<TCheckSwHandler&>(h).GetMask();
                                                     },
                                                     .AfterChange = [this](THandler& h) { ActionAfter(h); }});
    // The rule that LimitTestAcquisition compares with liAnyFail, liAllPass, liAllFail and
    // liAnyPass.
    If_ = &root.AddRadioHandler(LimitKeys.If, {.Items = "AnyFail,AllPass,AllFail,AnyPass"});
    FileFormat_ = &root.AddRadioHandler(LimitKeys.FileFormat, {.Items = "Binary,Verbose,YOnly"});
    // A name the placement refuses replies "ERROR", asked with a query too; so does one holding a
    // control character, also at its end, where the name's trim would drop it.
    FileName_ = &root.AddRefusing<TGpibStringHandler>(
        "Limit:FileName",
        {.Refuses =
             [this](const TGpibStringHandler&, std::string_view name) {
                 const std::string_view trimmed = TrimWhite(name);
                 // An all-blank name is not refused; SetLimitFileName accepts it and keeps the
                 // current name.
                 return HoldsControlCharacter(name) || (!trimmed.empty() && !PlaceLimitFileName(trimmed));
             },
         .SetupLinesToo = true,
         .QueriesToo = true,
         .Untrimmed = true},
        std::uint8_t{0}, [this](std::string_view parameter, bool isQuery, std::uint8_t, std::string& reply) {
            // A query that carries a name also sets it; a bare query only reads.
            if (!isQuery || !parameter.empty()) SetLimitFileName(parameter);
            if (!isQuery) return;
            if (Shell_.CommandTree()->HeaderOn()) reply += ' ';
            // The reply is the base name plus the extension of the chosen format, for example the
            // folder's "Noname" with the binary extension when no name was set.
            reply += LimitFileBase() + WaveformFileExt(std::clamp(ChoiceOf(FileFormat_), 0, FormatCount - 1));
        });
    // Slots are registered in order, so Params_ index equals the slot number.
    for (int slot = 0; slot < MeasStatisticSlotCount; ++slot) RegisterParameter(tree, slot);
}

void TLimitTest::RegisterParameter(TCommandTree& tree, int slot) {
    TSpider& root = tree.Root();
    TParam& p = Params_[static_cast<std::size_t>(slot)];
    const TLimitSlotKeys& n = LimitSlotKeys(slot);
    auto refresh = [this](THandler&) { RefreshLimitParameters(); };
    // A value set by anyone but this unit is the user's, and seeding keeps it.
    auto userSet = [this, slot](TSeeded which) {
        return [this, slot, which](THandler&) {
            // SetOwn, ResetLimitSlot, CopyLimitParameter, RestoreLimitSlots and KeepLimitGap set
            // OwnWrite_, so their writes do not mark the value as the user's.
            if (!OwnWrite_) Params_[static_cast<std::size_t>(slot)].SetByUser[static_cast<std::size_t>(which)] = true;
        };
    };
    p.Activ = &root.AddOnOffHandler(n.Activ, {.AfterChange = [this, slot](THandler&) { ActivAfter(slot); }});
    p.Mode = &root.AddRadioHandler(n.Mode, {.Items = "Center,Limit", .AfterChange = refresh});
    // The range starts at UndefinedValue, so an unset limit is a valid value; the fine step of
    // 1e-12 holds until seeding sets one from the statistics.
    p.UpLimit = &root.AddDoubleEditHandler(
        n.UpLimit, {.Config = RealRange(UndefinedValue, UndefinedValue, Big, 1e-12, 1e-11),
                        .AfterChange = [this, slot, userSet](THandler& h) {
                            userSet(svUpLimit)(h);
                            // Runs after the user flag is set, so a limit pushed by the gap rule
                            // does not count as the user's.
                            KeepLimitGap(slot, true);
                        }});
    p.LowLimit = &root.AddDoubleEditHandler(
        n.LowLimit, {.Config = RealRange(UndefinedValue, UndefinedValue, Big, 1e-12, 1e-11),
                         .AfterChange = [this, slot, userSet](THandler& h) {
                             userSet(svLowLimit)(h);
                             KeepLimitGap(slot, false);
                         }});
    p.CenterMode = &root.AddRadioHandler(n.CenterMode, {.Items = "CurrMean,UserDef", .AfterChange = refresh});
    p.CenterVal = &root.AddDoubleEditHandler(
        n.CenterVal, {.Config = RealRange(-Big, 0, Big, 1e-12, 1e-11), .AfterChange = userSet(svCenterVal)});
    p.Delta = &root.AddRadioHandler(n.Delta, {.Items = "StdDev,UserDef,UserPerc", .AfterChange = refresh});
    // The multiplier of the measured standard deviation, 0.1 to 100, default 3.
    p.StdDev = &root.AddDoubleEditHandler(n.StdDev, {.Config = RealRange(0.1, 3, 100, 0.1, 1)});
    p.UserDef = &root.AddDoubleEditHandler(
        n.UserDef, {.Config = RealRange(-Big, 0, Big, 1e-12, 1e-11), .AfterChange = userSet(svUserDef)});
    // The limits and the centre are values of the measured parameter: they show its unit.
    for (TDoubleEditHandler* h : {p.UpLimit, p.LowLimit, p.CenterVal, p.UserDef})
        h->SetOnFormat([this, slot](TEditHandler& h, double v) {
            std::string text = StepDigitsText(h, v);
            const TParameterOfMeas* measured = List_.Slot(slot);
            // An undefined value is shown without the measured unit.
            if (measured && !IsUndefinedValue(v)) text += measured->UnitText;
            return text;
        });
    // Percent of the centre's magnitude, 0.01 to 90, default 20.
    p.UserPerc = &root.AddDoubleEditHandler(n.UserPerc, {.Config = RealRange(0.01, 20, 90, 0.01, 1, "%")});
    p.FailWhen = &root.AddRadioHandler(n.FailWhen, {.Items = "Outside,Inside,Always"});
    p.NotFound = &root.AddRadioHandler(n.NotFound, {.Items = "Ignore,Fail,Pass"});
    // A query-only command: a set is ignored, and a query gives the slot's statistics only while
    // the test and the slot are both on.
    p.Res = &root.AddGpibStringHandler("Limit" + std::to_string(slot + 1) + ":Res", 0, [this, slot](std::string_view parameter, bool isQuery, std::uint8_t,
                                                                  std::string& reply) {
        if (!isQuery) return;
        reply += List_.ResultSeparator(parameter);
        if (TestOn() && Activ(slot)) reply += List_.MeasStatQuery(slot, parameter);
        else reply += "LIMIT TEST FOR PARAMETER IS PASSIVE";
    });
}

// Maps a handler back to its slot by scanning the thirteen handlers of each slot; null entries
// never match, and a handler of no slot is an internal error.
int TLimitTest::LimitParameterOfHandler(const THandler* handler) const {
    for (int slot = 0; slot < MeasStatisticSlotCount; ++slot) {
        const TParam& p = Params_[static_cast<std::size_t>(slot)];
        for (const THandler* h : std::initializer_list<const THandler*>{static_cast<const THandler*>(p.Activ), static_cast<const THandler*>(p.Mode),
                                  static_cast<const THandler*>(p.UpLimit), static_cast<const THandler*>(p.LowLimit),
                                  static_cast<const THandler*>(p.CenterMode), static_cast<const THandler*>(p.CenterVal),
                                  static_cast<const THandler*>(p.Delta), static_cast<const THandler*>(p.StdDev),
                                  static_cast<const THandler*>(p.UserDef), static_cast<const THandler*>(p.UserPerc),
                                  static_cast<const THandler*>(p.FailWhen), static_cast<const THandler*>(p.NotFound),
                                  p.Res})
            if (h && h == handler) return slot;
    }
    VT_INTERNAL_ERROR("Limit", "UNKNOWN Handler");
}

// ------------------------------------------------------------------------------ the list's interface

void TLimitTest::SetOwn(TDoubleEditHandler* h, double value) {
    // OwnWrite_ is cleared again after the write, so later writes by others count as the user's.
    if (!h) return;
    OwnWrite_ = true;
    h->SetValue(value);
    OwnWrite_ = false;
}

void TLimitTest::ResetLimitSlot(int slot) {
    if (slot < 0 || slot >= MeasStatisticSlotCount) return;
    TParam& p = Params_[static_cast<std::size_t>(slot)];
    if (!p.Activ) return;
    // The slot goes off first, so it is not tested while its settings are reset.
    p.Activ->SetOn(false);
    p.Mode->SetItemIndex(ModeCenter);
    OwnWrite_ = true;
    p.UpLimit->SetValue(UndefinedValue);
    // The low limit's minimum returns to UndefinedValue before the value is written, so the
    // undefined value lies in its range.
    p.LowLimit->SetMinValue(UndefinedValue);
    p.LowLimit->SetValue(UndefinedValue);
    OwnWrite_ = false;
    // Item 0 is CurrMean, the centre that follows the mean.
    p.CenterMode->SetItemIndex(0);
    p.Delta->SetItemIndex(DeltaStdDev);
    // StdDev 3 and UserPerc 20 match the defaults given at registration.
    p.StdDev->SetValue(3);
    SetOwn(p.UserDef, 0);
    p.UserPerc->SetValue(20);
    p.FailWhen->SetItemIndex(FailOutside);
    p.NotFound->SetItemIndex(0);
    // A new measurement: seeding may write every value again.
    p.SetByUser = {};
    // The reset Center mode changes which settings may be edited.
    EnableParameter(slot);
}

void TLimitTest::CopyLimitParameter(int to, int from) {
    if (to < 0 || from < 0 || to >= MeasStatisticSlotCount || from >= MeasStatisticSlotCount) return;
    TParam& d = Params_[static_cast<std::size_t>(to)];
    const TParam& s = Params_[static_cast<std::size_t>(from)];
    if (!d.Activ || !s.Activ) return;
    // The destination is switched off outside OwnWrite_, then takes the source's on state with the
    // other values.
    d.Activ->SetOn(false);
    // With OwnWrite_ set, KeepLimitGap returns at once, so the up and low limits are copied as
    // they stand, whatever their order.
    OwnWrite_ = true;
    d.Activ->SetOn(s.Activ->GetOn());
    d.Mode->SetItemIndex(s.Mode->GetItemIndex());
    d.UpLimit->SetValue(s.UpLimit->GetValue());
    d.LowLimit->SetValue(s.LowLimit->GetValue());
    d.CenterMode->SetItemIndex(s.CenterMode->GetItemIndex());
    d.CenterVal->SetValue(s.CenterVal->GetValue());
    d.Delta->SetItemIndex(s.Delta->GetItemIndex());
    d.StdDev->SetValue(s.StdDev->GetValue());
    d.UserDef->SetValue(s.UserDef->GetValue());
    d.UserPerc->SetValue(s.UserPerc->GetValue());
    d.FailWhen->SetItemIndex(s.FailWhen->GetItemIndex());
    d.NotFound->SetItemIndex(s.NotFound->GetItemIndex());
    OwnWrite_ = false;
    // The destination also takes the source's record of user-set values, so later seeding treats
    // them alike.
    d.SetByUser = s.SetByUser;
}

// Each slot is written as its on state, five choices, six values and the user flags, each followed
// by a comma, with a semicolon after the slot; RestoreLimitSlots reads the same order.
std::string TLimitTest::LimitSlotsText() const {
    std::string text;
    auto number = [&text](double v) {
        char buf[32];
        // The shortest form of to_chars reads back to the same double.
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        text.append(buf, r.ptr);
        text += ',';
    };
    for (const TParam& p : Params_) {
        // Before registration there is nothing to save, and the text is empty.
        if (!p.Activ) return {};
        number(p.Activ->GetOn());
        for (const TRadioSwHandler* h : {p.Mode, p.CenterMode, p.Delta, p.FailWhen, p.NotFound}) number(ChoiceOf(h));
        for (const TDoubleEditHandler* h : {p.UpLimit, p.LowLimit, p.CenterVal, p.StdDev, p.UserDef, p.UserPerc})
            number(h->GetValue());
        for (bool user : p.SetByUser) number(user);
        text += ';';
    }
    return text;
}

void TLimitTest::RestoreLimitSlots(std::string_view text) {
    for (TParam& p : Params_) {
        // Restoring stops at the first slot without a closing semicolon; slots before it keep
        // their restored values.
        const std::size_t end = text.find(';');
        if (!p.Activ || end == std::string_view::npos) return;
        std::vector<double> v;
        // Splits on commas; the comma after the last number leaves an empty rest, which ends the
        // loop without adding a number.
        for (std::string_view slot = text.substr(0, end); !slot.empty();) {
            const std::size_t comma = slot.find(',');
            double x = 0;
            // A field that does not parse is taken as 0.
            std::from_chars(slot.data(), slot.data() + std::min(comma, slot.size()), x);
            v.push_back(x);
            slot.remove_prefix(comma == std::string_view::npos ? slot.size() : comma + 1);
        }
        text.remove_prefix(end + 1);
        // Twelve settings plus one flag per seeded value; a slot of any other length stops the
        // restore.
        if (v.size() != 12 + svCount) return;
        // As a copy of the slot's limits: off first, then every value in the order of a copy.
        p.Activ->SetOn(false);
        OwnWrite_ = true;
        p.Activ->SetOn(v[0] != 0);
        p.Mode->SetItemIndex(static_cast<int>(v[1]));
        // Indices follow LimitSlotsText: 1 to 5 are the choices, 6 to 11 the values, and the flags
        // start at 12.
        p.UpLimit->SetValue(v[6]);
        p.LowLimit->SetValue(v[7]);
        p.CenterMode->SetItemIndex(static_cast<int>(v[2]));
        p.CenterVal->SetValue(v[8]);
        p.Delta->SetItemIndex(static_cast<int>(v[3]));
        p.StdDev->SetValue(v[9]);
        p.UserDef->SetValue(v[10]);
        p.UserPerc->SetValue(v[11]);
        p.FailWhen->SetItemIndex(static_cast<int>(v[4]));
        p.NotFound->SetItemIndex(static_cast<int>(v[5]));
        OwnWrite_ = false;
        for (int i = 0; i < svCount; ++i) p.SetByUser[static_cast<std::size_t>(i)] = v[static_cast<std::size_t>(12 + i)] != 0;
    }
}

bool TLimitTest::TestOn() const { return TestOn_ && TestOn_->GetOn(); }

void TLimitTest::SwitchTestOff() {
    if (TestOn_) TestOn_->SetOn(false);
    for (TParam& p : Params_)
        if (p.Activ) p.Activ->SetOn(false);
}

bool TLimitTest::Activ(int slot) const {
    return slot >= 0 && slot < MeasStatisticSlotCount && Params_[static_cast<std::size_t>(slot)].Activ &&
           Params_[static_cast<std::size_t>(slot)].Activ->GetOn();
}

// True only in Center mode with the centre at CurrMean, that is, when the centre follows the
// measured mean.
bool TLimitTest::CentreFollowsMean(int slot) const {
    if (slot < 0 || slot >= MeasStatisticSlotCount) return false;
    const TParam& p = Params_[static_cast<std::size_t>(slot)];
    return p.Mode && ChoiceOf(p.Mode) == ModeCenter && ChoiceOf(p.CenterMode) != CenterUserDef;
}

void TLimitTest::SetCenterVal(int slot, double value) {
    // Written as this code's own value, so it is not marked as set by the user.
    if (slot >= 0 && slot < MeasStatisticSlotCount) SetOwn(Params_[static_cast<std::size_t>(slot)].CenterVal, value);
}

// ------------------------------------------------------------------------------ refreshing

void TLimitTest::SeedLimits(int slot) {
    TParameterOfMeas* entry = List_.Slot(slot);
    if (!entry || !entry->Statistics) return;
    TParam& p = Params_[static_cast<std::size_t>(slot)];
    double m = entry->Statistics->Mean;
    double s = entry->Statistics->StdDev;
    // If mean and deviation are both near zero, the mean is taken as 1, so the steps below are not
    // zero.
    if (std::fabs(m) + std::fabs(s) < 1e-32) m = 1;
    // The deviation is held to at least 0.1 % of the mean, so a steady signal still gets a usable
    // step and spread.
    s = std::max(s, std::fabs(m) * 0.001);
    // Fine step about a quarter deviation and coarse step ten times the three-sigma reach, both
    // passed through CorrectNewVal1_2_5; these are set on every call, seeded or not.
    const double step = CorrectNewVal1_2_5(s / 4);
    const double span = CorrectNewVal1_2_5((std::fabs(m) + 3 * s) * 10);
    for (TDoubleEditHandler* h : {p.UpLimit, p.LowLimit, p.CenterVal, p.UserDef}) {
        h->SetFineStep(step);
        h->SetCoarseStep(span);
    }
    // Values are seeded once per list entry, and the entry's LimitsSeeded flag remembers it.
    if (entry->LimitsSeeded) return;
    entry->LimitsSeeded = true;
    // Limits the user set since the measurement was added stay.
    auto seed = [&p, this](TSeeded which, TDoubleEditHandler* h, double value) {
        if (!p.SetByUser[static_cast<std::size_t>(which)]) SetOwn(h, value);
    };
    // Limits at the mean plus or minus three deviations, the centre at the mean, and the user
    // delta at three deviations.
    seed(svUpLimit, p.UpLimit, m + 3 * s);
    seed(svLowLimit, p.LowLimit, m - 3 * s);
    seed(svCenterVal, p.CenterVal, m);
    seed(svUserDef, p.UserDef, 3 * s);
}

// Keeps the up limit at least one fine step above the low one by pushing the limit that was just
// moved. Example: low 5, step 0.1 and a new up of 4.8 gives up = 5.1.
void TLimitTest::KeepLimitGap(int slot, bool upMoved) {
    // Own writes are left as they are; this also stops the SetValue below from calling back into
    // this check.
    if (OwnWrite_) return;
    TParam& p = Params_[static_cast<std::size_t>(slot)];
    if (!p.UpLimit || !p.LowLimit) return;
    const double up = p.UpLimit->GetValue();
    const double low = p.LowLimit->GetValue();
    // No gap is kept while either limit is undefined.
    if (up <= UndefinedValue || low <= UndefinedValue) return;
    const double step = p.UpLimit->FineStep();
    if (up >= low + step) return;
    OwnWrite_ = true;
    if (upMoved) p.UpLimit->SetValue(low + step);
    else p.LowLimit->SetValue(up - step);
    OwnWrite_ = false;
}

void TLimitTest::EnableParameter(int slot) {
    TParam& p = Params_[static_cast<std::size_t>(slot)];
    const bool center = ChoiceOf(p.Mode) == ModeCenter;
    const int delta = ChoiceOf(p.Delta);
    // Only slots that the list holds can be activated.
    Enable(p.Activ, slot < List_.Count());
    Enable(p.CenterMode, center);
    Enable(p.Delta, center);
    Enable(p.CenterVal, center && ChoiceOf(p.CenterMode) == CenterUserDef);
    Enable(p.StdDev, center && delta == DeltaStdDev);
    Enable(p.UserDef, center && delta == DeltaUserDef);
    Enable(p.UserPerc, center && delta == DeltaUserPerc);
    // The limits are edited only in Limit mode; in Center mode they are derived on every pass.
    Enable(p.UpLimit, !center);
    Enable(p.LowLimit, !center);
}

void TLimitTest::RefreshLimitParameters() {
    if (!TestOn_) return;
    std::uint32_t unprimed = 0;
    int lastListed = -1;
    for (int slot = 0; slot < MeasStatisticSlotCount; ++slot) {
        const TParameterOfMeas* entry = List_.Slot(slot);
        if (entry) lastListed = slot;
        // A slot without an entry, or whose entry is not yet primed, gets its bit set and is not
        // seeded.
        if (!entry || !entry->LimitPrimed) unprimed |= 1u << slot;
        else if (Activ(slot)) SeedLimits(slot);
        EnableParameter(slot);
    }
    NPar_->SetDisabledMask(unprimed);
    const int fallback = lastListed >= 0 ? lastListed : MeasStatisticSlotCount - 1;
    // If the chosen slot became unprimed, the selection moves to the last listed slot, or to the
    // last slot when none is listed.
    if (unprimed & (1u << NPar_->GetItemIndex())) NPar_->SetItemIndex(fallback);
    const int until = ChoiceOf(RunUntil_);
    Enable(FailuresLimit_, until == UntilFailur);
    Enable(NWfms_, until == UntilWfm);
    Enable(FileFormat_, (Action_->GetMask() & ActSave) != 0);
    Enable(FileName_, (Action_->GetMask() & ActSave) != 0);
    // The open menu follows a change of the parameters it offers and of their labels.
    const std::uint32_t offered = unprimed | static_cast<std::uint32_t>(lastListed + 1) << MeasStatisticSlotCount;
    if (offered != OfferedParameters_) {
        OfferedParameters_ = offered;
        if (TWindowBindings* w = Shell_.WindowBindings()) w->RefreshSideMenu(mkLimitTest);
    }
}

void TLimitTest::ActivAfter(int slot) {
    // Activating a slot switches the measurement display to statistics, redraws, and asks for a
    // new measurement.
    if (Activ(slot) && List_.Display() != mdStatistic) {
        if (auto* display = FindSetting(Shell_.CommandTree(), AnalysisKeys.MeasDisplay))
            display->SetItemIndex(mdStatistic);
        Readouts_.MarkFullRedraw();
        Calc_.RequestMeasureNow();
    }
    // Nothing to test: the test ends.
    if (List_.ActiveLimitSlots() == 0 && TestOn()) TestOn_->SetOn(false);
    // The test can be switched on only while some slot is active.
    Enable(TestOn_, List_.ActiveLimitSlots() > 0);
    RefreshLimitParameters();
}

void TLimitTest::TestOnAfter() {
    // Switching off only redraws; the counts stay as they are.
    if (!TestOn()) {
        Readouts_.MarkFullRedraw();
        return;
    }
    // A new run starts with zero tested and failed waveforms.
    Tested_ = 0;
    Failures_ = 0;
    // The strip shows tested and failed of one run side by side.
    for (int slot = 0; slot < List_.MeasSlotsForLimit(); ++slot) {
        List_.Slot(slot)->TestedCount = 0;
        List_.Slot(slot)->FailedCount = 0;
    }
    Readouts_.MarkFullRedraw();
}

// ------------------------------------------------------------------------------ saving

std::string TLimitTest::LimitFileBase() const {
    // With no name set, files go to "Noname" in the limit test folder.
    return FileBase_.empty() ? Shell_.Folders.LimitTestFolder + "Noname" : FileBase_;
}

std::optional<std::string> TLimitTest::PlaceLimitFileName(std::string_view name) const {
    // Setups written on the old system separate folders with "\".
    std::string path(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    // Relative names are placed under the limit test folder; InstallFolder is passed as well.
    return PlaceFileName(path, Shell_.Folders.LimitTestFolder, Shell_.Folders.InstallFolder);
}

bool TLimitTest::SetLimitFileName(std::string_view name) {
    while (!name.empty() && static_cast<unsigned char>(name.front()) <= ' ') name.remove_prefix(1);
    while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ') name.remove_suffix(1);
    if (name.empty()) return true;
    std::optional<std::string> placed = PlaceLimitFileName(name);
    if (!placed) return false;
    std::string& base = *placed;
    const std::size_t dot = base.rfind('.');
    // The extension is dropped only when the dot comes after the first character of the file part.
    // Example: "dir/run.wfm" becomes "dir/run", while "dir/.wfm" stays.
    if (dot != std::string::npos && dot > base.rfind('/') + 1) base.erase(dot);
    FileBase_ = std::move(base);
    // A new name starts again with the unnumbered file.
    SaveCounter_ = 0;
    return true;
}

void TLimitTest::SaveLimitWaveform(int source) {
    if (source < 0 || source >= SavedSourceCount) return;
    const int format = std::clamp(ChoiceOf(FileFormat_), 0, FormatCount - 1);
    const std::string base = LimitFileBase();
    const std::string ext = WaveformFileExt(format);
    // The files of an earlier run under the same name stay: the counter passes over names in use.
    std::string path;
    std::error_code ec;
    for (;;) {
        path = base;
        // The first file has no number; later ones get five digits, for example base "x", counter
        // 3 and ".wfm" give "x-00003.wfm".
        if (SaveCounter_ > 0) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "-%.5d", SaveCounter_);
            path += suffix;
        }
        path += ext;
        // If the check fails, exists returns false with ec set, and the save is tried with that
        // name.
        if (!std::filesystem::exists(path, ec)) break;
        // When the counter cannot grow any more, nothing is saved.
        if (SaveCounter_ == std::numeric_limits<int>::max()) return;
        ++SaveCounter_;
    }
    // Save stays on: a disk that is full now may have room for the next failure; a failing cause is said once.
    const TBeforeSaveError once = [this](const std::string& text) { return SaveErrors_.First(text); };
    const bool written = format == 0 ? SaveWaveformBinary(Shell_, source, path, once)
                                     : SaveWaveformText(Shell_, source, path, format == 2, once);
    if (!written) return;
    SaveErrors_.Succeeded();
    // The next save starts after the name just written.
    if (SaveCounter_ < std::numeric_limits<int>::max()) ++SaveCounter_;
}

void TLimitTest::ActionAfter(THandler& h) {
    auto& action = static_cast<TCheckSwHandler&>(h);
    const std::uint32_t was = ActionBefore_;
    // Updated here too, so a change made without BeforeChange is compared with the latest mask.
    ActionBefore_ = action.GetMask();
    // Only the user at the menu is asked: a command, a setup line or an undo keeps the name it has.
    if ((action.GetMask() & ActSave) && !(was & ActSave) && action.GetWhoChangedRaw() == wcvSwitcher) OpenSaveDialog();
    RefreshLimitParameters();
}

void TLimitTest::OpenSaveDialog() {
    // The dialog opens where the last name is; the setting's own folder stays what relative names are
    // taken below.
    const std::string base = LimitFileBase();
    TSaveDialogRequest request{.Title = Shell_.LangStr("SaveWaveformAs"),
                               .Filter = SaveFilter,
                               .FilterIndex = std::clamp(ChoiceOf(FileFormat_), 0, FormatCount - 1),
                               .Name = base,
                               .Folder = base.substr(0, base.rfind('/') + 1)};
    // A cancelled dialog clears the Save action again, so no save happens without a name.
    if (!Shell_.User().ExecSaveDialog(request)) {
        Action_->SetBit(ActSaveItem, false);
        return;
    }
    // The dialog's name has no extension left: a dot in it is the user's.
    std::string name = request.Name.find('/') == std::string::npos ? request.Folder + request.Name : request.Name;
    const std::size_t slash = name.rfind('/');
    // A name that ends in a folder gets "Noname" as its file part.
    FileBase_ = name.size() > slash + 1 ? name : name + "Noname";
    SaveCounter_ = 0;
    // The format follows the filter chosen in the dialog.
    FileFormat_->SetItemIndex(std::clamp(request.FilterIndex, 0, FormatCount - 1));
    Shell_.User().Beep();
}

// ------------------------------------------------------------------------------ the pass

void TLimitTest::StopRun() {
    // Clears the run flag and tells the switchers of the Run setting, so the displays follow.
    Shell_.RunOn = false;
    if (THandler* run = FindSettingAs<THandler>(Shell_.CommandTree(), MainCommandKeys.Run)) run->NotifySwitchers();
}

void TLimitTest::LimitTestAcquisition() {
    const int tested = List_.MeasSlotsForLimit();
    // A pass before every tested slot has statistics counts nothing.
    for (int slot = 0; slot < tested; ++slot)
        if (!List_.Slot(slot)->Statistics) return;
    const int rule = ChoiceOf(If_);
    ++Tested_;
    // The All rules start true and a contrary verdict clears them; the Any rules start false and a
    // matching verdict sets them. deciding collects the sources of the slots whose verdict counts
    // for the rule.
    bool decision = rule == liAllPass || rule == liAllFail;
    bool judged = false;
    std::uint32_t deciding = 0;
    for (int slot = 0; slot < tested; ++slot) {
        if (!Activ(slot)) continue;
        TParameterOfMeas& entry = *List_.Slot(slot);
        const TParam& p = Params_[static_cast<std::size_t>(slot)];
        ++entry.TestedCount;
        Readouts_.DrawLimitCount(slot, 4, entry.TestedCount);
        if (entry.TestedCount == 1) Readouts_.DrawLimitCount(slot, 5, entry.FailedCount);
        // In Limit mode the stored limits are used as they stand.
        double low = GetValue(p.LowLimit);
        double up = GetValue(p.UpLimit);
        if (ChoiceOf(p.Mode) == ModeCenter) {
            const TStatH& stat = *entry.Statistics;
            const double centre = ChoiceOf(p.CenterMode) == CenterUserDef ? GetValue(p.CenterVal) : stat.Mean;
            const int kind = ChoiceOf(p.Delta);
            // Example: a centre of 10 with UserPerc 20 gives delta 2 and limits 8 to 12; StdDev
            // mode multiplies the measured deviation by the StdDev setting.
            const double delta = kind == DeltaStdDev    ? GetValue(p.StdDev) * stat.StdDev
                                 : kind == DeltaUserDef ? GetValue(p.UserDef)
                                                        : std::fabs(centre) * GetValue(p.UserPerc) / 100;
            low = centre - delta;
            up = centre + delta;
        }
        bool failed = false;
        bool passed = false;
        const int when = ChoiceOf(p.FailWhen);
        // Always fails on every pass, whether or not a value was found.
        if (when != FailOutside && when != FailInside) failed = true;
        else if (entry.Value > UndefinedValue) {
            // Both limits are inclusive.
            const bool inside = low <= entry.Value && entry.Value <= up;
            failed = when == FailOutside ? !inside : inside;
            passed = !failed;
        } else {
            failed = ChoiceOf(p.NotFound) == NotFoundFail;
            passed = ChoiceOf(p.NotFound) == NotFoundPass;
        }
        if (failed) {
            judged = true;
            ++entry.FailedCount;
            ++Failures_;
            Readouts_.DrawLimitCount(slot, 5, entry.FailedCount);
            if (rule == liAllPass) decision = false;
            if (rule == liAnyFail) decision = true;
            if (rule == liAnyFail || rule == liAllFail) deciding |= SourceBit(entry.Source);
        } else if (passed) {
            judged = true;
            if (rule == liAllFail) decision = false;
            if (rule == liAnyPass) decision = true;
            if (rule == liAllPass || rule == liAnyPass) deciding |= SourceBit(entry.Source);
        }
    }
    // A waveform nothing was judged on brings no verdict.
    if (decision && judged) {
        const std::uint32_t actions = Action_->GetMask();
        if (actions & ActBeep) Shell_.User().Beep();
        if (actions & ActStop) StopRun();
        // Each deciding source is saved once, in source order.
        if (actions & ActSave)
            for (int source = 0; source < SavedSourceCount; ++source)
                if (deciding & (1u << source)) SaveLimitWaveform(source);
    }
    const int until = ChoiceOf(RunUntil_);
    // Tested_ includes this pass, so with NWfms 200 the test ends on the 200th judged pass.
    if ((until == UntilWfm && Tested_ >= static_cast<std::uint32_t>(GetValue(NWfms_))) ||
        (until == UntilFailur && Failures_ >= static_cast<std::uint32_t>(GetValue(FailuresLimit_)))) {
        StopRun();
        // Switching the test off runs TestOnAfter, which redraws the readouts.
        TestOn_->SetOn(false);
    }
}

}  // namespace vt
