/*
 * Turns the horizontal controls of an acquisition (units, bit rate, A/B mode, scales per unit and
 * track, delays, start and stop bits) into edit handlers and keeps them consistent. Time scales
 * are the master values, and the bit and distance scales are converted copies of them. A change to
 * either time scale runs a chain: scale A leads into scale B, then delay, then delta delay. Each
 * step breaks the acquisition, narrows the next step's limits and sends the result. Editing_ marks
 * the unit whose typed value must not be overwritten while the other units are resynced, and it is
 * put back after each change. The file also reads and writes the calibration curve, a hexadecimal
 * text.
 */
#include "acq/Timebase.h"

#include <algorithm>
#include <cmath>

#include "acq/SignalSources.h"
#include "acq/TdrUnits.h"
#include "core/BitRates.h"
#include "core/CommandTree.h"
#include "core/EngineeringText.h"
#include "core/Numeric.h"
#include "core/Shell.h"
#include "core/StepSeries.h"
#include "core/TimebaseSettingKeys.h"
#include "core/WindowBindings.h"
#include "link/CommandSenders.h"
#include "link/InstrumentIdentity.h"
#include "link/InstrumentLink.h"

namespace vt {

namespace {

// Format mode passed to every edit handler here and to FloatToEngStr in the delay formats.
constexpr int ExponentMode = 3;
// Indexed by horizontal unit; the stem and the A or B letter name the setting bound to the
// horizontal scale edit, e.g. "TB:BitScaleB".
constexpr const char* ScaleStems[HorizontalUnitCount] = {"Scale", "BitScale", "ScaleMetre", "ScaleFoot", "ScaleInch"};
// Unit suffixes, appended to the per-division text for the scales and used directly in the
// distance delay formats.
constexpr const char* UnitTexts[HorizontalUnitCount] = {"s", "Bit", "m", "ft", "in"};
// The default of a unit scale when it lies within the setting's limits.
constexpr double UnitDefaults[HorizontalUnitCount] = {1e-8, 1, 1, 1, 10};
// Per-unit resolution of the scale edits, indexed like UnitTexts.
constexpr double UnitResolution[HorizontalUnitCount] = {1e-15, 1e-6, 1e-5, 1e-5, 1e-5};

// Flat slot in Scales_ with the two tracks of a unit side by side, e.g. bits track B is 1*2+1 = 3;
// Scales_[0] and Scales_[1] are used throughout as time A and time B.
int Index(int unit, int track) { return unit * 2 + track; }

// The 1-2-5 rounding of the geometric middle, when the unit's own default lies outside the limits.
double ScaleDefault(int unit, double minimum, double maximum) {
    // Example: with limits 1e-12 and 1e-10 the time default 1e-8 is outside, so the default comes
    // from the geometric middle 1e-11.
    const double d = UnitDefaults[unit];
    if (d >= minimum && d <= maximum) return d;
    return CorrectNewVal1_2_5(std::sqrt(minimum * maximum));
}

// A room of divisions halved onto the 1-2-5 series; 0 when too small to hold a window.
double RoomDefault(double room, bool fiveAboveSix) {
    // In the delay's case a room of more than 6 divisions gets 5, e.g. B at a tenth of A leaves 9
    // divisions, so 5.
    if (fiveAboveSix && room > 6) return 5;
    // Below 0.6 divisions the default is 0; otherwise e.g. a room of 5 is halved to 2.5 before the
    // 1-2-5 rounding.
    if (room <= 0.6) return 0;
    return CorrectNewVal1_2_5(room / 2);
}

}  // namespace

TTimebase::TTimebase(TShell& shell) : Shell_(shell) {}

// -------------------------------------------------------------------------------------- registration

void TTimebase::CreateTimebaseHandlers(TCommandTree& tree) {
    TSpider& root = tree.Root();
    const std::string byDiv = Shell_.LangStr("ByDiv");
    // BeforeChange records the unit being left so UnitsChanged knows whether the bit scales must
    // first be filled from the time scales.
    Units_ = &root.AddRadioHandler(TimebaseKeys.Units, {.Items = "Time, Bit",
                                                .BeforeChange = [this](THandler&) { UnitBefore_ = GetHorizontalUnit(); },
                                                .AfterChange = [this](THandler&) { UnitsChanged(); }});
    // A new bit rate changes every bit conversion, so the time scales are recomputed from the
    // values shown in the active unit.
    BitRate_ = &root.AddRadioHandler(
        TimebaseKeys.BitRate, {.Items = StandardBitRates().GetListText(), .AfterChange = [this](THandler&) {
                           SyncTimebaseScalesFromUnit();
                       }});
    CustomBit_ = &root.AddDoubleEditHandler(
        TimebaseKeys.CustomBit, {.Config = {.Minimum = 1e6, .Default = 2.5e9, .Maximum = 44e9, .CoarseStep = 1,
                                    .CoarseKind = sk125, .FineStep = 0.0001, .FineKind = skProportional,
                                    .Resolution = 500, .Units = "b/s", .FormatMode = ExponentMode, .Digits = 6},
                         .AfterChange = [this](THandler&) { SyncTimebaseScalesFromUnit(); }});
    Mode_ = &root.AddRadioHandler(TimebaseKeys.Mode, {.Items = "A,AB,B", .AfterChange = [this](THandler&) {
                                                  ModeChanged();
                                              }});
    // Registers one scale edit per unit and track, stored at Index(unit, track).
    for (int unit = 0; unit < HorizontalUnitCount; ++unit) {
        for (int track = 0; track < 2; ++track) {
            const bool time = unit == huTime;
            const TRealKey& key = (track == 0 ? TimebaseKeys.ScaleA : TimebaseKeys.ScaleB)[static_cast<std::size_t>(unit)];
            double minimum = 0, maximum = 0;
            if (time) {
                minimum = SmallestTimeScale;
                // Time B starts capped at A's default; the real limits follow from
                // SetTimebaseScaleLimits once A has a value. Non-time units start with 0 to 0
                // limits until that call converts the time limits.
                maximum = track == 0 ? LargestTimeScale_ : TimebaseKeys.ScaleA[0].Start;
            }
            TEditOptions options{
                .Config = {.Minimum = minimum, .Default = key.Start,
                           .Maximum = maximum, .CoarseStep = 1, .CoarseKind = sk125,
                           .FineStep = time && track == 0 ? 0.001 : 0.0001, .FineKind = skProportional,
                           .Resolution = UnitResolution[unit], .Units = UnitTexts[unit] + byDiv,
                           .FormatMode = ExponentMode, .Digits = 6}};
            // Time A and time B enter the change chain; every other unit only feeds its value back
            // into the time scale of its track.
            if (time && track == 0)
                options.AfterChange = [this](THandler& h) { ScaleAChanged(h); };
            else if (time)
                options.AfterChange = [this](THandler& h) { ScaleBChanged(&h); };
            else
                options.AfterChange = [this, unit, track](THandler& h) { UnitScaleChanged(h, unit, track); };
            Scales_[static_cast<std::size_t>(Index(unit, track))] = &root.AddDoubleEditHandler(key, options);
        }
    }
    // The delay is counted in divisions of scale A, 0 to 10; ApplyDelayFormats shows it in the
    // active unit.
    Delay_ = &root.AddDoubleEditHandler(
        TimebaseKeys.Delay, {.Config = {.Minimum = 0, .Default = 5, .Maximum = 10, .CoarseStep = 0.5, .CoarseKind = skGrid,
                                .FineStep = 0.001, .FineKind = skGrid, .Resolution = 0.0001,
                                .FormatMode = ExponentMode, .Digits = 6},
                     .AfterChange = [this](THandler& h) { DelayChanged(&h); }});
    BitDelay_ = &root.AddDoubleEditHandler(
        TimebaseKeys.BitDelay, {.Config = {.Minimum = 0, .Default = 1, .Maximum = 3, .CoarseStep = 0.1, .CoarseKind = skGrid,
                                   .FineStep = 0.001, .FineKind = skGrid, .Resolution = 0.0001, .Units = "bits",
                                   .FormatMode = ExponentMode, .Digits = 3}});
    DualDel_ = &root.AddOnOffHandler(TimebaseKeys.DualDel, {.AfterChange = [this](THandler&) {
                                                        DualDelChanged();
                                                    }});
    DeltaDel_ = &root.AddDoubleEditHandler(
        TimebaseKeys.DeltaDel, {.Config = {.Minimum = 0, .Default = 5, .Maximum = 10, .CoarseStep = 0.5, .CoarseKind = skGrid,
                                   .FineStep = 0.001, .FineKind = skGrid, .Resolution = 0.0001,
                                   .FormatMode = ExponentMode, .Digits = 6},
                        .AfterChange = [this](THandler& h) { DeltaDelChanged(&h); }});
    StartBit_ = &root.AddIntEditHandler(
        TimebaseKeys.StartBit, {.Config = {.Minimum = 0, .Default = 0, .Maximum = 1000, .CoarseStep = 1, .CoarseKind = skGrid},
                        .AfterChange = [this](THandler&) {
                            // Stop bit may not fall below the start bit or below 1; the bit scale
                            // of A is then refitted to the stop bit.
                            StopBit_->SetMinValue(std::max(1, StartBit_->GetValue()));
                            Scale(huBits, 0)->SetValue((StopBit_->GetValue() + 20) / 10.0);
                        }});
    StopBit_ = &root.AddIntEditHandler(
        TimebaseKeys.StopBit, {.Config = {.Minimum = 1, .Default = 0, .Maximum = 1000, .CoarseStep = 1, .CoarseKind = skGrid},
                       .AfterChange = [this](THandler&) {
                           // Bits per division of A is (stop + 20) / 10, e.g. stop bit 80 gives 10
                           // bits per division.
                           Scale(huBits, 0)->SetValue((StopBit_->GetValue() + 20) / 10.0);
                       }});
    // Track A first, since track B's limits are derived from A's value.
    SetTimebaseScaleLimits(0);
    SetTimebaseScaleLimits(1);
}

void TTimebase::ApplyTimebaseModelLimits() {
    // Starts from the new upper limit and falls back to the old one only for a connected
    // instrument whose software or FPGA version is older than the ones checked.
    LargestTimeScale_ = LargestTimeScaleNew;
    TInstrumentLink* link = Shell_.Link();
    TInstrumentIdentityUnit* identity = Shell_.Identity();
    if (link && identity && link->IsInstrumentConnected()) {
        const TInstrumentIdentity& id = identity->Identity;
        if (!IsVersionAtLeast(id.SWVersion, {3, 7, 4}) || !IsVersionAtLeast(id.FPGAVersion, {0, 3}))
            LargestTimeScale_ = LargestTimeScaleOld;
    }
    // Skipped before the handlers are registered; B's limits follow on A's next change.
    if (Scales_[0]) SetTimebaseScaleLimits(0);
}

void TTimebase::RefreshTimebaseHandlers() {
    // Order matters: unit enables and formats, then delta-delay enable, then time scales from the
    // unit values, then mode enables and the send.
    UnitsChanged();
    DualDelChanged();
    SyncTimebaseScalesFromUnit();
    ModeChanged();
}

// ----------------------------------------------------------------------------------------- questions

THorizontalUnit TTimebase::GetHorizontalUnit() const {
    // With TDR active, its distance unit overrides the Units choice: 0 time, 1 metres, 2 feet, any
    // other value inches.
    if (Shell_.Serial().IsTdrActive()) {
        switch (Shell_.Serial().TdrDistanceUnit()) {
            case 0: return huTime;
            case 1: return huMetres;
            case 2: return huFeet;
            default: return huInches;
        }
    }
    // Without TDR only time or bits can come from the Units radio.
    return GetItemIndex(Units_) == 1 ? huBits : huTime;
}

int TTimebase::Mode() const { return GetItemIndex(Mode_); }

double TTimebase::GetActiveTimeScale() const {
    // In B mode the displayed scale is track B; in A and AB it is A.
    return GetValue(Mode() == tbmB ? Scales_[1] : Scales_[0]);
}

bool TTimebase::IsTimebaseModeAB() const { return Mode() == tbmAB; }

// The rate comes from the standard bit-rate list at the BitRate choice's index.
double TTimebase::Rate() const { return StandardBitRates().GetRate(GetItemIndex(BitRate_)); }

double TTimebase::TimeToBits(double time) const { return time * Rate(); }

double TTimebase::BitsToTime(double bits) const { return bits / Rate(); }

// Non-time units go through the bit rate or through the TDR transmission and velocity factor;
// unknown units pass the time through.
double TTimebase::TimeToUnit(int unit, double time) const {
    const TSerialServices& s = Shell_.Serial();
    switch (unit) {
        case huBits: return TimeToBits(time);
        case huMetres: return TdrTimeToMeters(time, s.TdrTransmission(), s.TdrVelocityFactor());
        case huFeet: return TdrTimeToFeet(time, s.TdrTransmission(), s.TdrVelocityFactor());
        case huInches: return TdrTimeToInches(time, s.TdrTransmission(), s.TdrVelocityFactor());
        default: return time;
    }
}

// Inverse of TimeToUnit with the same fallback.
double TTimebase::UnitToTime(int unit, double value) const {
    const TSerialServices& s = Shell_.Serial();
    switch (unit) {
        case huBits: return BitsToTime(value);
        case huMetres: return TdrMetersToTime(value, s.TdrTransmission(), s.TdrVelocityFactor());
        case huFeet: return TdrFeetToTime(value, s.TdrTransmission(), s.TdrVelocityFactor());
        case huInches: return TdrInchesToTime(value, s.TdrTransmission(), s.TdrVelocityFactor());
        default: return value;
    }
}

double TTimebase::ChannelTimeOrigin(bool second, double deskew) const {
    // Outside B mode only the deskew shifts the origin.
    if (Mode() != tbmB) return deskew;
    const double delay = GetValue(Delay_) + (second ? GetValue(DeltaDel_) : 0.0);
    // Example: A of 1e-6 s, delay 3 and delta 2 divisions for the second channel gives 5e-6 s plus
    // deskew.
    return GetValue(Scales_[0]) * delay + deskew;
}

// -------------------------------------------------------------------------------------------- limits

void TTimebase::SetTimebaseScaleLimits(int track) {
    double minimum = SmallestTimeScale;
    double maximum = LargestTimeScale_;
    // Track B ranges from a ten-thousandth of A, but not below the smallest time scale, up to A
    // itself.
    if (track == 1) {
        const double a = GetValue(Scales_[0]);
        minimum = std::max(a / 10000, SmallestTimeScale);
        maximum = a;
    }
    TDoubleEditHandler& t = *Scales_[static_cast<std::size_t>(Index(huTime, track))];
    const double def = ScaleDefault(huTime, minimum, maximum);
    // Twice, so that the clamping of each step settles against the other limit.
    for (int pass = 0; pass < 2; ++pass) {
        t.SetMaxValue(maximum);
        t.SetDefaultValue(def);
        t.SetMinValue(minimum);
    }
    // The non-time scales of the same track get the time limits converted into their unit, so
    // every unit spans the same time range.
    for (int unit = huBits; unit < HorizontalUnitCount; ++unit) {
        TDoubleEditHandler& u = *Scales_[static_cast<std::size_t>(Index(unit, track))];
        const double lo = TimeToUnit(unit, minimum);
        const double hi = TimeToUnit(unit, maximum);
        u.SetMaxValue(hi);
        u.SetDefaultValue(ScaleDefault(unit, lo, hi));
        u.SetMinValue(lo);
    }
}

// ------------------------------------------------------------------------------------ unit scales

void TTimebase::SyncUnitScalesFromTime(int track) {
    // Converts the track's time value into every non-time unit except the one in Editing_, so a
    // value just typed there is not replaced by its own round trip.
    const double t = GetValue(Scales_[static_cast<std::size_t>(Index(huTime, track))]);
    for (int unit = huBits; unit < HorizontalUnitCount; ++unit)
        if (unit != Editing_) Scales_[static_cast<std::size_t>(Index(unit, track))]->SetValue(TimeToUnit(unit, t));
}

void TTimebase::SyncTimebaseScalesFromUnit() {
    // Skipped before registration.
    if (!Scales_[0]) return;
    const int unit = GetHorizontalUnit();
    const int before = Editing_;
    // The active unit is protected from resync while its own values a and b are the source.
    Editing_ = unit;
    const double a = GetValue(Scale(unit, 0));
    const double b = GetValue(Scale(unit, 1));
    const double ta = UnitToTime(unit, a);
    const double tb = UnitToTime(unit, b);
    // A time unit is already the source, so only other units write the clamped conversions.
    if (unit != huTime) {
        Scales_[0]->SetValue(std::clamp(ta, SmallestTimeScale, LargestTimeScale_));
        Scales_[1]->SetValue(std::clamp(tb, SmallestTimeScale, LargestTimeScale_));
    }
    // A's limits, then the unit copies of A, then B's limits, which depend on A's new value.
    SetTimebaseScaleLimits(0);
    SyncUnitScalesFromTime(0);
    SetTimebaseScaleLimits(1);
    // B is set again because the new limits of B may have clamped it; the unit values are then
    // written back to what was shown.
    Scales_[1]->SetValue(tb);
    Scale(unit, 0)->SetValue(a);
    Scale(unit, 1)->SetValue(b);
    Editing_ = before;
}

void TTimebase::UnitScaleChanged(THandler& h, int unit, int track) {
    const int active = GetHorizontalUnit();
    const int before = Editing_;
    const TWhoChanged who = h.GetWhoChangedRaw();
    // Only a change from a switcher or a remote command protects the active unit; a program change
    // lets the resync overwrite it.
    if (who == wcvSwitcher || who == wcvRemote) Editing_ = active;
    // Only the visible unit drives time; a hidden unit's change stays local.
    if (unit == active) {
        const double t = UnitToTime(unit, GetValue(Scale(unit, track)));
        Scales_[static_cast<std::size_t>(Index(huTime, track))]->SetValue(
            std::clamp(t, SmallestTimeScale, LargestTimeScale_));
    }
    Editing_ = before;
}

// -------------------------------------------------------------------------------------- change chain

bool TTimebase::UserChange(const THandler* h) const {
    // A value set through SetTimebaseValue counts as a user change even without a handler.
    if (InSetTimebaseValue_) return true;
    // A null handler means a change forwarded by the chain.
    if (!h) return false;
    const TWhoChanged who = h->GetWhoChangedRaw();
    return who == wcvSwitcher || who == wcvRemote;
}

void TTimebase::Break() {
    if (TInstrumentLink* link = Shell_.Link()) link->BreakAcquisition(false);
}

void TTimebase::UnitsChanged() {
    if (!Scales_[0]) return;
    const int unit = GetHorizontalUnit();
    // Coming from time, the bit scales are first refreshed from the time scales so the bit values
    // are current.
    if (UnitBefore_ == huTime) {
        Scale(huBits, 0)->SetValue(TimeToBits(GetValue(Scales_[0])));
        Scale(huBits, 1)->SetValue(TimeToBits(GetValue(Scales_[1])));
    }
    // Going to bits, the time scales follow the bit values, clamped to the time range.
    if (unit == huBits) {
        const double a = BitsToTime(GetValue(Scale(huBits, 0)));
        const double b = BitsToTime(GetValue(Scale(huBits, 1)));
        Scales_[0]->SetValue(std::clamp(a, SmallestTimeScale, LargestTimeScale_));
        Scales_[1]->SetValue(std::clamp(b, SmallestTimeScale, LargestTimeScale_));
    }
    UnitBefore_ = unit;
    // Unit formats are re-applied as well, since the units changed.
    RefreshTimebaseState(true);
}

void TTimebase::ScaleAChanged(THandler& h) {
    const int before = Editing_;
    // A user edit of time A protects the time unit from the resync.
    if (UserChange(&h)) Editing_ = huTime;
    Break();
    // The holdoff minimum depends on the time scale, so the trigger's hook runs when one is set.
    if (Shell_.Trigger.ApplyHoldoffMinimum) Shell_.Trigger.ApplyHoldoffMinimum();
    SyncUnitScalesFromTime(0);
    // B's limits follow A's new value before B is reprocessed.
    SetTimebaseScaleLimits(1);
    // Delay and delta delay are shown in A's per-division value, so their displays are notified.
    Delay_->NotifySwitchers();
    DeltaDel_->NotifySwitchers();
    Shell_.Display().RedrawSampleRateField();
    ScaleBChanged(nullptr);
    SendTimebase();
    Editing_ = before;
}

void TTimebase::ScaleBChanged(THandler* h) {
    const int before = Editing_;
    if (UserChange(h)) Editing_ = huTime;
    Break();
    SyncUnitScalesFromTime(1);
    // Divisions left after B's window: e.g. B at a quarter of A takes 2.5 divisions and leaves
    // 7.5; never below 0.
    const double room = std::max(0.0, 10 - 10 * GetValue(Scales_[1]) / GetValue(Scales_[0]));
    Delay_->SetMaxValue(room);
    Delay_->SetDefaultValue(RoomDefault(room, true));
    Shell_.Display().RedrawSampleRateField();
    // Delta delay's limits depend on the new delay maximum.
    DelayChanged(nullptr);
    SendTimebase();
    if (TWindowBindings* w = Shell_.WindowBindings()) w->RefreshSideMenu(mkAcquisition);
    RefreshIntensifiedZone(false);
    Editing_ = before;
}

void TTimebase::DelayChanged(THandler* h) {
    // Never below 0: a negative maximum would drag the minimum along for good.
    const double room =
        std::max(0.0, 10 - 10 * GetValue(Scales_[1]) / GetValue(Scales_[0]) - GetValue(Delay_));
    DeltaDel_->SetMaxValue(room);
    DeltaDel_->SetDefaultValue(RoomDefault(room, false));
    // A delay set by the command list (undo) is flagged so RestoreTimebaseDelays keeps it.
    if (h && h->GetWhoChangedRaw() == wcvCommandList) DelayChangedByUndo_ = true;
    DeltaDelChanged(nullptr);
    SendTimebase();
    RefreshIntensifiedZone(true);
}

void TTimebase::DeltaDelChanged(THandler* h) {
    // Unlike DelayChanged, no send here; the delta delay only moves the second window.
    Break();
    Shell_.Display().MarkAcquisitionRedraw();
    if (h && h->GetWhoChangedRaw() == wcvCommandList) DeltaDelChangedByUndo_ = true;
    RefreshIntensifiedZone(true);
}

void TTimebase::ModeChanged() {
    if (!Mode_) return;
    // Clears the disabled mask of the Units choice, so all of its items are enabled again.
    Units_->SetDisabledMask(0);
    RefreshTimebaseState(false);
    SendTimebase();
    RefreshIntensifiedZone(false);
    if (TSignalRecords* records = Shell_.Records()) {
        TSignalsOn& on = records->SignalsOn();
        // The B-track signals are shown only in B mode, and each only while its channel is on.
        const bool b = Mode() == tbmB;
        on.SetOn(ssCh1B2, b && on.IsOn(ssCh1));
        on.SetOn(ssCh2B2, b && on.IsOn(ssCh2));
    }
}

void TTimebase::DualDelChanged() {
    if (!DualDel_) return;
    Break();
    // Delta delay is usable only outside A mode and with dual delay on.
    DeltaDel_->SetDisabled(Mode() == tbmA || !DualDel_->GetOn());
    RefreshIntensifiedZone(false);
}

void TTimebase::RefreshTimebaseState(bool unitFormats) {
    if (!Scales_[0]) return;
    Break();
    const int unit = GetHorizontalUnit();
    const bool modeA = Mode() == tbmA;
    // With TDR active the unit comes from TDR, so the Units radio is locked.
    Units_->SetDisabled(Shell_.Serial().IsTdrActive());
    // Only the active unit's scales are editable, and track B never in A mode.
    Scales_[0]->SetDisabled(unit != huTime);
    Scales_[1]->SetDisabled(modeA || unit != huTime);
    for (int u = huBits; u < HorizontalUnitCount; ++u) {
        Scale(u, 0)->SetDisabled(u != unit);
        Scale(u, 1)->SetDisabled(u != unit || modeA);
    }
    Delay_->SetDisabled(modeA);
    DualDel_->SetDisabled(modeA);
    DeltaDel_->SetDisabled(modeA || !DualDel_->GetOn());
    // On a unit change, the bit rate is enabled only for bits and the delay formats are rebuilt;
    // otherwise only the acquisition is redrawn.
    if (unitFormats) {
        BitRate_->SetDisabled(unit != huBits);
        ApplyDelayFormats();
    } else {
        Shell_.Display().MarkAcquisitionRedraw();
    }
    const std::string letter = Mode() == tbmA ? "A" : "B";
    if (TWindowBindings* w = Shell_.WindowBindings()) {
        // Binds the horizontal edit to the active unit's scale of the shown track, B in AB and B
        // modes.
        w->BindHorizontalScaleEdit(std::string("TB:") + ScaleStems[unit] + letter, "SCALE " + letter);
        w->BindDelayEdit("TB:Delay");
    }
    Shell_.Display().RedrawSampleRateField();
    if (TWindowBindings* w = Shell_.WindowBindings()) {
        w->RefreshSideMenu(mkTimebase);
        w->RefreshSideMenu(mkAcquisition);
    }
}

void TTimebase::ApplyDelayFormats() {
    const int unit = GetHorizontalUnit();
    // The delays are held in divisions of A; they show and take the unit's value of that many divisions.
    const auto perDivision = [this, unit] { return GetValue(Scale(unit, 0)); };
    TFormatCallback format;
    switch (unit) {
        case huTime:
            format = [perDivision](TEditHandler&, double v) {
                return FloatToEngStr(ExponentMode, 6, false, false, perDivision() * v) + "s";
            };
            break;
        case huBits:
            format = [this, perDivision](TEditHandler&, double v) {
                return FloatToEngStr(ExponentMode, 6, false, false, perDivision() * v) + Shell_.LangStr("Bits");
            };
            break;
        default: {
            const std::string text = UnitTexts[unit];
            format = [perDivision, text](TEditHandler&, double v) {
                // Distance units show one digit fewer than time and bits.
                return FloatToEngStr(ExponentMode, 5, false, false, perDivision() * v) + text;
            };
        }
    }
    const TCorrectCallback correct = [perDivision](TEditHandler&, double v) {
        const double d = perDivision();
        // A typed unit value is divided back into divisions; with a zero or negative scale it is
        // kept as typed.
        return d > 0 ? v / d : v;
    };
    for (TDoubleEditHandler* h : {Delay_, DeltaDel_}) {
        h->SetOnCorrectValue(correct);
        h->SetOnFormat(format);
    }
}

void TTimebase::RefreshIntensifiedZone(bool fromDelay) {
    // Delay-driven refreshes are skipped while running.
    if (!Mode_ || (fromDelay && Shell_.RunOn)) return;
    int w1 = 0, s1 = 0, s2 = 0, w2 = 0;
    if (IsTimebaseModeAB()) {
        // The screen spans 4000 points over 10 divisions; e.g. A 1e-6, B 1e-7 and delay 2 give
        // width 400 starting at 800.
        const double w = 4000 * GetValue(Scales_[1]) / GetValue(Scales_[0]);
        w1 = static_cast<int>(RoundHalfEven(w));
        s1 = static_cast<int>(RoundHalfEven(400 * GetValue(Delay_)));
        // Without dual delay the second range stays 0 width at 0.
        if (DualDel_->GetOn()) {
            s2 = static_cast<int>(RoundHalfEven(400 * (GetValue(Delay_) + GetValue(DeltaDel_))));
            w2 = w1;
        }
    }
    Shell_.Display().SetIntensifiedRanges(w1, s1, s2, w2);
}

void TTimebase::SendTimebase() {
    TInstrumentSenders* senders = Shell_.Senders();
    // Nothing is sent before registration or without senders.
    if (!senders || !Scales_[0]) return;
    const bool b = Mode() == tbmB;
    senders->SendTimeDiv(GetValue(Scales_[b ? 1 : 0]));
    // In B mode the instrument gets B's scale and a delay in seconds, A times the delay in
    // divisions; otherwise A's scale and no delay.
    senders->SendTimebaseDelay(b ? GetValue(Scales_[0]) * GetValue(Delay_) : 0.0);
}

// ------------------------------------------------------------------------------------ program changes

void TTimebase::SetTimebaseValue(int index, double value) {
    // Index uses the Index(unit, track) layout; anything out of range is ignored.
    if (index < 0 || index >= HorizontalUnitCount * 2) return;
    // The flag is put back when the call returns, so only this SetValue counts as a user change.
    TResetOnExit<bool> reset(InSetTimebaseValue_, false);
    InSetTimebaseValue_ = true;
    Scales_[static_cast<std::size_t>(index)]->SetValue(value);
}

void TTimebase::ShiftTimebaseDelay(int which, double x) {
    TDoubleEditHandler* h = which == 0 ? Delay_ : DeltaDel_;
    // x is scaled by 10, the screen's division count, e.g. x = 0.05 moves half a division;
    // SetValue applies the handler's limits.
    h->SetValue(h->GetValue() + 10 * x);
    Break();
    RefreshIntensifiedZone(false);
}

void TTimebase::SaveTimebaseDelays() {
    SavedDelay_ = GetValue(Delay_);
    SavedDeltaDel_ = GetValue(DeltaDel_);
}

void TTimebase::RestoreTimebaseDelays() {
    // A delay changed by undo since the save is kept and its flag cleared; otherwise the saved
    // value comes back.
    if (DelayChangedByUndo_)
        DelayChangedByUndo_ = false;
    else
        Delay_->SetValue(SavedDelay_);
    if (DeltaDelChangedByUndo_)
        DeltaDelChangedByUndo_ = false;
    else
        DeltaDel_->SetValue(SavedDeltaDel_);
    // Switchers are notified whether or not a value was restored.
    Delay_->NotifySwitchers();
    DeltaDel_->NotifySwitchers();
}

// ---------------------------------------------------------------------------------------- calibration

namespace {

// Hexadecimal numbers separated by blanks; false on any other character or an overflowing number.
bool ReadHexNumbers(std::string_view text, std::vector<std::uint32_t>& numbers) {
    std::size_t i = 0;
    // Runs of blanks are skipped and text of only blanks yields no numbers but still succeeds.
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        if (i >= text.size()) break;
        std::uint32_t value = 0;
        while (i < text.size() && text[i] != ' ') {
            const char c = text[i++];
            int digit = -1;
            if (c >= '0' && c <= '9') digit = c - '0';
            else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            // A value above 0x0FFFFFFF would overflow 32 bits on the next digit, e.g. nine hex
            // digits fail.
            if (digit < 0 || value > 0x0FFFFFFF) return false;
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        numbers.push_back(value);
    }
    return true;
}

std::string Hex(std::uint32_t value) {
    // Upper-case digits without leading zeros; 0 gives "0".
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string s;
    do {
        s.insert(s.begin(), Digits[value % 16]);
        value /= 16;
    } while (value);
    return s;
}

}  // namespace

bool TTimebase::SetTimebaseCalCurve(std::int32_t interval, std::string_view text) {
    std::vector<std::uint32_t> numbers;
    // The first number is the point count; text with no numbers fails.
    bool valid = ReadHexNumbers(text, numbers) && !numbers.empty();
    if (valid) {
        const std::uint32_t count = numbers[0];
        // 2 to 64 points, exactly that many after the count, and a positive interval, since count
        // - 1 is at least 1.
        valid = count >= 2 && count <= 64 && numbers.size() == count + 1 &&
                static_cast<std::int64_t>(interval) * (count - 1) > 0;
        // Points must fit 16 bits and rise strictly, e.g. "3 0 10 20" gives points 0, 16 and 32.
        for (std::size_t i = 1; valid && i < numbers.size(); ++i)
            valid = numbers[i] <= 65535 && (i == 1 || numbers[i] > numbers[i - 1]);
    }
    if (!valid) {
        // Any invalid text clears the curve, so its text afterwards is "0".
        Calibration_ = {};
        return false;
    }
    Calibration_.Interval = interval;
    Calibration_.Points.assign(numbers.begin() + 1, numbers.end());
    return true;
}

std::string TTimebase::TimebaseCalCurveText() const {
    // Same layout SetTimebaseCalCurve reads: count, then each point, in upper-case hex.
    std::string s = Hex(static_cast<std::uint32_t>(Calibration_.Points.size()));
    for (std::uint16_t p : Calibration_.Points) s += ' ' + Hex(p);
    return s;
}

}  // namespace vt
