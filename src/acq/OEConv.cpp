/*
 * Implements the optical-to-electrical converter feature. It registers the converter's handlers in
 * the command tree once, and keeps a list of the valid user calibration points sorted by
 * wavelength. It derives the conversion gain from the chosen factory or user wavelength and pushes
 * it into the fed channel's attenuation ratio and scale limits, and it converts channels between
 * volts and watts when the destination changes. When a calibration value is edited, it flags the
 * calibration as changed and writes back the value the instrument reports. Most methods return
 * early until CreateOEConvHandlers has run, because the handler pointers are null before it.
 * RememberedDest_ carries the old destination from the before-change step to DestChanged, and
 * TakingBack_ silences the change callbacks while a reply is written back.
 */
#include "acq/OEConv.h"

#include <cmath>
#include <string>

#include "acq/HeldRuns.h"
#include "acq/OEConvCalibration.h"
#include "core/CalibrationSettingKeys.h"
#include "core/ChannelSettingKeys.h"
#include "core/CommandTree.h"
#include "core/DotNumberText.h"
#include "core/EditHandlers.h"
#include "core/EngineeringText.h"
#include "core/InternalError.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "link/AdjustmentCommands.h"
#include "link/InstrumentIdentity.h"
#include "link/InstrumentLink.h"

namespace vt {

namespace {

// One mode value is used both by the edit configs and by Eng, so typed text and displayed text
// share the same notation.
constexpr int ExponentMode = 3;
// A reply within this distance of the edited value counts as already accepted, so TakeBack writes
// nothing.
constexpr double DarkLevelTolerance = 0.001;
constexpr double PointTolerance = 1e-10;
// The watt limits are divided by ChannelFactor in GainUpdate and ToWatts; with a factor of 10 they
// become 4e-5, 1e-7 and 2e-5.
constexpr double WattScaleMaximum = 4e-4;
constexpr double WattScaleMinimum = 1e-6;
constexpr double WattScaleStart = 2e-4;
// Back to volts: the channel's own scale limits and steps.
constexpr double VoltScaleMinimum = 0.002;
// Unlike the watt limits, these are written unscaled by ToVolts.
constexpr double VoltScaleMaximum = 0.5;
constexpr double VoltScaleStart = 0.2;

// The argument order differs from the field order: each step kind comes before its step.
TEditConfig Numeric(double minimum, double def, double maximum, int coarseKind, double coarse, int fineKind,
                    double fine, double resolution, const char* units, int digits = 4) {
    return {.Minimum = minimum, .Default = def, .Maximum = maximum, .CoarseStep = coarse, .CoarseKind = coarseKind,
            .FineStep = fine, .FineKind = fineKind, .Resolution = resolution, .Units = units,
            .FormatMode = ExponentMode, .Digits = digits};
}

// Gives the number only; callers append the unit.
std::string Eng(double v, int digits = 4) { return FloatToEngStr(ExponentMode, digits, false, false, v); }

// Channel 2 is Ch1, any other Ch2.
const TChannelKeys& ChannelKeysOf(int channel) { return ChannelKeySet[channel == 2 ? 0 : 1]; }

}  // namespace

// Both ranges include their ends. UsableOEGain has a wider window, so a gain of 5e-4 is not valid
// for a point but still usable.
bool IsValidOEWavelength(double wavelength) { return wavelength >= 7.797e-7 && wavelength <= 2e-6; }
bool IsValidOEGain(double gain) { return gain >= 9.995e-4 && gain <= 1000.5; }
// Example: 5e-5 and 10000 both give 400, while 9999 is kept.
double UsableOEGain(double gain) { return gain < 1e-4 || gain >= 10000 ? OEFallbackGain : gain; }

// Linear search over the first Count entries only.
int TOESortedPoints::PositionOf(int d) const {
    for (int k = 0; k < Count; ++k)
        if (Points[static_cast<std::size_t>(k)] == d) return k;
    return -1;
}

// Selection sort: each pass takes the untaken point with the smallest wavelength whose wavelength
// and gain are both valid. The strict < keeps the lower index first on ties. Example: wavelengths
// {1.55e-6, 1.31e-6, invalid, ...} with valid gains give Points {1, 0} and Count 2.
TOESortedPoints SortOEPoints(const std::array<double, OEUserPoints>& wavelengths,
                             const std::array<double, OEUserPoints>& gains) {
    TOESortedPoints list;
    // Marks placed points, so each point appears at most once and the loop ends on the first pass
    // that finds none.
    std::array<bool, OEUserPoints> taken{};
    for (;;) {
        int best = -1;
        for (int d = 0; d < OEUserPoints; ++d) {
            const auto i = static_cast<std::size_t>(d);
            if (taken[i] || !IsValidOEWavelength(wavelengths[i]) || !IsValidOEGain(gains[i])) continue;
            if (best < 0 || wavelengths[i] < wavelengths[static_cast<std::size_t>(best)]) best = d;
        }
        if (best < 0) return list;
        taken[static_cast<std::size_t>(best)] = true;
        list.Points[static_cast<std::size_t>(list.Count++)] = best;
    }
}

// The calibration helper is built here with a reference to this object, so it exists before
// FillRows hooks its acquisition step.
TOEConv::TOEConv(TShell& shell, TCalibrAdjust* calibration)
    : Shell_(shell), Calibration_Values_(calibration), Calibration_(std::make_unique<TOEConvCalibration>(shell, *this)) {}

TOEConv::~TOEConv() = default;

void TOEConv::FillRows(TShell& shell) {
    // Handlers are built only when the shell has a command tree.
    shell.Registration.Add(TRegistrationRow::CreateOEConvHandlers, [this](TShell& s) {
        if (TCommandTree* tree = s.CommandTree()) CreateOEConvHandlers(*tree);
    });
    shell.Refresh.Add(TRefreshRow::RefreshOEConvHandlers, [this](TShell&) { RefreshOEConvHandlers(); });
    // The calibration helper advances once per acquisition cycle; this row returns false every
    // time.
    shell.AcqCycle.Add(TAcqCycleRow::OEConvCalibrationStep, [this](TShell&) {
        Calibration_->AcquisitionStep();
        return false;
    });
}

// While Quiet is true, the change callbacks neither flag the calibration nor query the instrument.
// This prevents the SetValue inside TakeBack from starting another take-back.
bool TOEConv::Quiet() const { return TakingBack_ || (Calibration_Values_ && Calibration_Values_->Reading()); }

namespace {
// The converter's settings that only this unit reads.
struct TOEConvOwnKeys {
    TChoiceKey WaveLen{"OEConv:WaveLen", 0};  // WL1..WL3, user defined
    TChoiceKey UserWaveLen{"OEConv:UserWaveLen", 0};  // WL1..WL8
    TChoiceKey PointNum{"FLASH:OECalibr:PointNum", 0};
    TChoiceKey BitRatePoint{"FLASH:OECalibr:BitRatePoint", 0};
    TChoiceKey PatternLen{"FLASH:OECalibr:PatternLen", 0};
    TChoiceKey FreqCorPoint{"Shadow:Adjust:FreqCorPoint", 0};
    TRealKey ERBitRate{"Shadow:Adjust:ERBitRate", 1e8};
    TChoiceKey PattLength{"Shadow:Adjust:PattLenght", 0};
    TRealKey ERCorrFact{"Shadow:Adjust:ERCorrFact", 0};
};
// One instance at namespace scope supplies the keys to registration.
const TOEConvOwnKeys OEConvOwnKeys;
}  // namespace

// ------------------------------------------------------------------------------------ registration

void TOEConv::CreateOEConvHandlers(TCommandTree& tree) {
    // Set before any handler is built, so a second call adds nothing.
    if (Registered_) return;
    Registered_ = true;
    TSpider& root = tree.Root();
    // Adds a double edit handler with an optional after-change callback and returns its pointer.
    const auto keyed = [&](const TRealKey& key, TEditConfig config, THandlerCallback after = {}) {
        return &root.AddDoubleEditHandler(key, {.Config = std::move(config), .AfterChange = after});
    };
    const TCalibrationKeySet& keys = CalibrationKeys;
    const auto radio = [&](const TChoiceKey& key, const char* items, THandlerCallback after = {}) {
        return &root.AddRadioHandler(key, {.Items = items, .AfterChange = after});
    };
    const TOEConvOwnKeys& own = OEConvOwnKeys;
    // Factory points pass 0.001 and 0.0001 here, user points 0.00099 and 1e-5; the range ends at
    // 1000 with default 1.
    const auto gainConfig = [](double minimum, double resolution) {
        return Numeric(minimum, 1, 1000, sk125, 1, skProportional, 0.001, resolution, "V/ W");
    };
    const auto wavelengthConfig = [](double minimum) {
        return Numeric(minimum, 1.31e-6, 1.55e-6, skGrid, 1e-8, skGrid, 5e-10, 1e-10, "m");
    };
    // false starts the dark-level run and true the gain run; the second argument tells whether a
    // switcher triggered it.
    const auto start = [this](bool gain) {
        return [this, gain](THandler& h) { Calibration_->Start(gain, h.GetWhoChangedRaw() == wcvSwitcher); };
    };

    Dest_ = &root.AddRadioHandler(keys.OEDestination, {.Items = "OEConv,Ch1,Ch2",
                                                  .BeforeChange = [this](THandler& h) {
                                                      // A switch that takes the converter's channel ends a held run
                                                      // before the channel changes.
                                                      HeldRunsOf(Shell_).EndOnChangeFromOutside(h, THeldRunEnd::ModeSwitch);
                                                      // Kept so that DestChanged can compare the old
                                                      // destination with the new one.
                                                      RememberedDest_ = Dest_->GetItemIndex();
                                                  },
                                                  .AfterChange = [this](THandler& h) { DestChanged(h); }});
    // Recomputes the gain and enables the user list only for WLUserDef.
    WaveLen_ = radio(own.WaveLen, "WL1,WL2,WL3,WLUserDef", [this](THandler&) { WaveLenChanged(); });
    // A new user position only changes the gain.
    UserWaveLen_ = radio(own.UserWaveLen, "WL1,WL2,WL3,WL4,WL5,WL6,WL7,WL8", [this](THandler&) { GainUpdate(); });
    ConversionGain_ = keyed(keys.OEConversionGain, gainConfig(0.001, 0.0001));
    root.AddRightCommandHandler("FLASH:OECalibr:AutoDarkLvl", start(false));
    DarkLvl_ = keyed(keys.OEDarkLevel, Numeric(0, 50, 100, skGrid, 0.25, skGrid, 0.005, 0.001, "%"),
                     [this](THandler&) { DarkLevelChanged(); });
    PointNum_ = radio(own.PointNum, "1,2,3,4,5,6,7,8");
    Power_ = keyed(keys.OEPower, Numeric(1e-6, 0.0003, 0.00065, skGrid, 2.5e-5, skGrid, 5e-7, 1e-7, "W"));
    AutoCalGain_ = &root.AddRightCommandHandler("FLASH:OECalibr:AutoCalGain", start(true));
    keyed(keys.OEExtinctionCorrection, Numeric(-5, 0, 5, skGrid, 0.5, skGrid, 0.1, 0.01, "dB"));
    root.AddRightCommandHandler("FLASH:OECalibr:StoreFCorr", {}).SetDisabled(true);
    root.AddRightCommandHandler("FLASH:OECalibr:RecallFCorr", {});
    radio(own.BitRatePoint, "BRP1,BRP2,BRP3,BRP4,BRP5");
    radio(own.PatternLen, "7,15,23,31");
    root.AddRightCommandHandler("FLASH:OECalibr:RclFactFCorr", {});
    // n is 1-based for the query text and n-1 indexes Factory_; n=2 edits Factory_[1] and queries
    // "OE:FP2WLEN" or "OE:FP2GAIN".
    for (int n = 1; n <= OEFactoryPoints; ++n) {
        TPoint& p = Factory_[static_cast<std::size_t>(n - 1)];
        const std::string k = std::to_string(n);
        const TOEPointKeys& point = keys.OEFactoryPoint[static_cast<std::size_t>(n - 1)];
        p.Wavelength = keyed(point.Wavelength, wavelengthConfig(7.8e-7),
                             [this, k](THandler& h) { FactoryPointChanged(h, "OE:FP" + k + "WLEN"); });
        p.Gain = keyed(point.Gain, gainConfig(0.001, 0.0001),
                       [this, k](THandler& h) { FactoryPointChanged(h, "OE:FP" + k + "GAIN"); });
    }
    for (int d = 0; d < OEUserPoints; ++d) {
        TPoint& p = Points_[static_cast<std::size_t>(d)];
        const TOEPointKeys& point = keys.OEUserPoint[static_cast<std::size_t>(d)];
        // The minimum 7.795e-7 lies below the valid bound 7.797e-7, so the edit can hold a value
        // shown as "Undefined". The gain minimum 0.00099 does the same against 9.995e-4.
        TEditConfig wavelength = wavelengthConfig(7.795e-7);
        wavelength.OnFormat = [this](TEditHandler&, double v) {
            return IsValidOEWavelength(v) ? Eng(v) + "m" : Shell_.LangStr("Undefined");
        };
        // d is captured by value, so each point's callback reports its own index.
        p.Wavelength = keyed(point.Wavelength, wavelength, [this, d](THandler&) { UserPointChanged(d, true); });
        TEditConfig gain = gainConfig(0.00099, 1e-5);
        gain.OnFormat = [this](TEditHandler&, double v) {
            return IsValidOEGain(v) ? Eng(v) + "V/ W" : Shell_.LangStr("Undefined");
        };
        p.Gain = keyed(point.Gain, gain, [this, d](THandler&) { UserPointChanged(d, false); });
    }
    radio(own.FreqCorPoint, "1,2,3,4,5");
    // The minimum 1e8 (also the key's default) falls below 1.000001e8 and is therefore shown as
    // "Empty".
    TEditConfig bitRate = Numeric(1e8, 1e9, 4e10, sk125, 1, skProportional, 0.01, 1000, "b/s");
    bitRate.OnFormat = [this](TEditHandler&, double v) {
        return v < 1.000001e8 ? Shell_.LangStr("Empty") : Eng(v) + "b/s";
    };
    keyed(own.ERBitRate, bitRate);
    radio(own.PattLength, "7,15,23,31");
    keyed(own.ERCorrFact, Numeric(-5, 0, 5, skGrid, 0.5, skGrid, 0.1, 0.01, "dB"));
}

// ------------------------------------------------------------------------------------------ gain

double TOEConv::FactoryWavelength(int n) const { return Factory_[static_cast<std::size_t>(n)].Wavelength->GetValue(); }
double TOEConv::UserWavelength(int d) const { return Points_[static_cast<std::size_t>(d)].Wavelength->GetValue(); }
double TOEConv::UserGain(int d) const { return Points_[static_cast<std::size_t>(d)].Gain->GetValue(); }
int TOEConv::ChosenPoint() const { return GetItemIndex(PointNum_); }

// Works without a TOEConv object: it reads the setting through the tree, falls back to 400, and
// passes the result through UsableOEGain.
double OEConvGainForWavelength(TShell& shell) {
    return UsableOEGain(ReadSetting(shell.CommandTree(), CalibrationKeys.OEConversionGain, OEFallbackGain));
}

double OEConvStoredZeroPower(const TShell& shell) { return shell.OEStoredZeroPower; }

// Kept in the shell so that OEConvStoredZeroPower can read it without this object.
double TOEConv::StoredZeroPower() const { return Shell_.OEStoredZeroPower; }
void TOEConv::SetStoredZeroPower(double power) { Shell_.OEStoredZeroPower = power; }

double TOEConv::OEConvGainForWavelength() const {
    // Before registration the handler pointers are null.
    if (!Registered_) return OEFallbackGain;
    const int w = WaveLen_->GetItemIndex();
    // Items 0..2 index the factory points directly.
    if (w < oewUserDef) return UsableOEGain(Factory_[static_cast<std::size_t>(w)].Gain->GetValue());
    // A position beyond the list (a command may choose a disabled item) has no gain.
    const int k = UserWaveLen_->GetItemIndex();
    // k is a position in the sorted list, not a point number: with Points {1, 0}, k=1 gives point
    // 0's gain.
    if (k < 0 || k >= Sorted_.Count) return OEFallbackGain;
    return UsableOEGain(UserGain(Sorted_.Points[static_cast<std::size_t>(k)]));
}

bool TOEConv::IsChannelFedByOEConverter(int channel) const {
    // Channel 0 means "none" and never counts as fed, even when ConverterChannel returns 0.
    return ConverterChannel() == channel && channel != 0;
}

int TOEConv::ConverterChannel() const {
    const TInstrumentIdentityUnit* identity = Shell_.Identity();
    // Returns 0 unless the handlers are registered, the identity is known and it reports the
    // optics option.
    if (!Registered_ || !identity || !identity->Identity.HasOptOptics()) return 0;
    switch (Dest_->GetItemIndex()) {
        case oedCh1: return 2;
        case oedCh2: return 3;
        default: return 0;
    }
}

// Returns the ratio for AttenUnit 1, 10^(dB/20) for unit 2 (20 dB gives 10), and 1 for anything
// else.
double TOEConv::ChannelFactor(int channel) const {
    TCommandTree* tree = Shell_.CommandTree();
    const TChannelKeys& keys = ChannelKeysOf(channel);
    switch (ReadSetting(tree, keys.AttenUnit)) {
        case 1: return ReadSetting(tree, keys.AttenRatio);
        case 2: return std::pow(10.0, ReadSetting(tree, keys.AttenDB) / 20);
        default: return 1;
    }
}

// Writes the gain to the setting first, then, when a channel is fed, writes 1/gain as its ratio
// and rescales its limits.
void TOEConv::GainUpdate() {
    if (!Registered_) return;
    const double gain = OEConvGainForWavelength();
    ConversionGain_->SetValue(gain);
    const int channel = ConverterChannel();
    if (channel == 0) return;
    TCommandTree* tree = Shell_.CommandTree();
    const TChannelKeys& keys = ChannelKeysOf(channel);
    // Example: a gain of 400 gives a ratio of 0.0025.
    WriteSetting(tree, keys.AttenRatio, 1 / gain);
    if (auto* scale = FindSettingAs<TEditHandler>(tree, keys.Scale)) {
        // With AttenUnit 1 and a ratio of 0.0025, the maximum becomes 0.16 and the minimum 4e-4.
        const double factor = ChannelFactor(channel);
        // Twice: the first may be refused while the minimum is still above it.
        scale->SetMaxValue(WattScaleMaximum / factor);
        scale->SetMinValue(WattScaleMinimum / factor);
        scale->SetMaxValue(WattScaleMaximum / factor);
    }
}

void TOEConv::WaveLenChanged() {
    GainUpdate();
    // The user list is usable only while WLUserDef is chosen.
    UserWaveLen_->SetDisabled(WaveLen_->GetItemIndex() != oewUserDef);
}

// ----------------------------------------------------------------------------------- destination

void TOEConv::DestChanged(THandler& h) {
    // p comes from the before-change step, or from the previous after-change call.
    const int p = RememberedDest_;
    const int n = Dest_->GetItemIndex();
    // Also when the value is applied again unchanged (start, recall), which runs no before-change step.
    RememberedDest_ = n;
    const TWhoChanged who = h.GetWhoChangedRaw();
    // Changes from other sources only update RememberedDest_ and leave the channels as they are.
    if (who != wcvSwitcher && who != wcvRemote && who != wcvCommandList) return;
    // Applied again unchanged: the channels keep the scales loaded beside it.
    if (p == n) return;
    // Connecting names the new destination n (1 or 2); disconnecting names the old one p.
    const std::string message = n != oedNone ? FormatDot(Shell_.LangStr("ConnectElectricalOutput"), n)
                                             : FormatDot(Shell_.LangStr("DisconnectElectricalOutput"), p);
    if (who == wcvSwitcher) {
        // On Cancel the previous destination is set back and no channel is converted.
        if (!Shell_.User().ConfirmOkCancel(message)) {
            Dest_->SetItemIndex(p);
            return;
        }
    } else if (who == wcvRemote) {
        // A command never waits on a dialog: the cable instruction goes by as a hint.
        Shell_.Display().PushHint(message, 5000);
    }
    // Adding 1 maps a destination to a channel number (oedCh1 gives 2). The old channel returns to
    // volts before the new one goes to watts, and the GainUpdate in ToWatts already sees the new
    // destination.
    if (p != oedNone) ToVolts(p + 1);
    if (n != oedNone) ToWatts(n + 1);
    Shell_.Display().RedrawSampleRateField();
}

// Resets the unit, the 1-2-5 steps and the fixed limits, then sets offset 0 and scale 0.2.
void TOEConv::ToVolts(int channel) {
    TCommandTree* tree = Shell_.CommandTree();
    const TChannelKeys& keys = ChannelKeysOf(channel);
    WriteSetting(tree, keys.AttenUnit, 0);
    if (auto* scale = FindSettingAs<TEditHandler>(tree, keys.Scale)) {
        scale->SetCoarseStepKind(sk125);
        scale->SetMaxValue(VoltScaleMaximum);
        scale->SetMinValue(VoltScaleMinimum);
    }
    WriteSetting(tree, keys.Offset, 0);
    WriteSetting(tree, keys.Scale, VoltScaleStart);
}

void TOEConv::ToWatts(int channel) {
    TCommandTree* tree = Shell_.CommandTree();
    const TChannelKeys& keys = ChannelKeysOf(channel);
    // Unit 1 makes ChannelFactor use the ratio that GainUpdate writes as 1/gain.
    WriteSetting(tree, keys.AttenUnit, 1);
    WriteSetting(tree, keys.AttenDimens, 1);
    auto* scale = FindSettingAs<TEditHandler>(tree, keys.Scale);
    if (scale) scale->SetCoarseStepKind(skDouble);
    // The scale read here is still the pre-switch value: a scale of 0.2 gives an offset of -0.6.
    WriteSetting(tree, keys.Offset, -3 * ReadSetting(tree, keys.Scale, 0.0));
    // The ratio and limits must be in place before the start scale is set: with a gain of 400, the
    // scale becomes 2e-4/0.0025 = 0.08.
    GainUpdate();
    if (scale) scale->SetValue(WattScaleStart / ChannelFactor(channel));
}

// ----------------------------------------------------------------------------- calibration values

bool TOEConv::TakeBack(THandler& h, const std::string& query, double tolerance) {
    TInstrumentLink* link = Shell_.Link();
    // Without a connected instrument the edited value stays and false is returned.
    if (!link || !link->IsInstrumentConnected()) return false;
    auto& edit = static_cast<TDoubleEditHandler&>(h);
    const double value = edit.GetValue();
    // Sends the edited value with the query; the reply is the value the instrument accepted.
    const double accepted = link->QueryFloatParam(query, value);
    // An unreadable reply is no value of the instrument's.
    if (accepted == QueryFailedFloat || std::fabs(accepted - value) <= tolerance) return false;
    // Held around SetValue so that the callback it triggers sees Quiet and does nothing.
    TakingBack_ = true;
    edit.SetValue(accepted);
    TakingBack_ = false;
    return true;
}

void TOEConv::DarkLevelChanged() {
    if (Quiet()) return;
    // Marks the calibration values as changed before asking the instrument.
    if (Calibration_Values_) Calibration_Values_->FlashChange().SetCalibrChanged(true);
    TakeBack(*DarkLvl_, "OE:DarkLevel", DarkLevelTolerance);
}

void TOEConv::FactoryPointChanged(THandler& h, const std::string& query) {
    if (Quiet()) return;
    if (Calibration_Values_) Calibration_Values_->FlashChange().SetCalibrChanged(true);
    TakeBack(h, query, PointTolerance);
}

void TOEConv::UserPointChanged(int d, bool wavelength) {
    TPoint& p = Points_[static_cast<std::size_t>(d)];
    if (!Quiet()) {
        if (Calibration_Values_) Calibration_Values_->FlashChange().SetCalibrChanged(true);
        const std::string k = std::to_string(d + 1);
        TakeBack(wavelength ? static_cast<THandler&>(*p.Wavelength) : *p.Gain,
                 "OE:UP" + k + (wavelength ? "WLEN" : "GAIN"), PointTolerance);
    }
    // The highlights are refreshed on every change, even while quiet.
    p.Wavelength->SetHighlighted(!IsValidOEWavelength(p.Wavelength->GetValue()));
    p.Gain->SetHighlighted(!IsValidOEGain(p.Gain->GetValue()));
    // Only the chosen point governs Power and AutoCalGain: an invalid wavelength disables both.
    if (d == ChosenPoint()) {
        const bool invalid = !IsValidOEWavelength(p.Wavelength->GetValue());
        Power_->SetDisabled(invalid);
        AutoCalGain_->SetDisabled(invalid);
    }
    // select is true, so an edited point that ends up in the list becomes the chosen user
    // wavelength.
    PointBookkeeping(d, true);
}

void TOEConv::PointBookkeeping(int d, bool select) {
    // The point's controls show it again: the "7 - d and back" of the list leaves no undo and sends nothing.
    PointNum_->NotifySwitchers();
    // The point number chosen before the re-sort, or -1 when a factory wavelength is chosen or the
    // position is beyond the list.
    const int selectedBefore = WaveLen_->GetItemIndex() == oewUserDef && UserWaveLen_->GetItemIndex() < Sorted_.Count
                                   ? Sorted_.Points[static_cast<std::size_t>(UserWaveLen_->GetItemIndex())]
                                   : -1;
    std::array<double, OEUserPoints> wavelengths{};
    std::array<double, OEUserPoints> gains{};
    for (int k = 0; k < OEUserPoints; ++k) wavelengths[static_cast<std::size_t>(k)] = UserWavelength(k),
                                          gains[static_cast<std::size_t>(k)] = UserGain(k);
    // Rebuilt from the current handler values each time.
    Sorted_ = SortOEPoints(wavelengths, gains);
    const bool empty = Sorted_.Count == 0;
    // With no valid point, only WLUserDef is disabled and the choice falls back to WL1.
    WaveLen_->SetDisabledMask(empty ? 1u << oewUserDef : 0u);
    if (empty && WaveLen_->GetItemIndex() == oewUserDef) WaveLen_->SetItemIndex(oewWL1);
    std::uint32_t beyond = 0;
    // Disables positions from Count on; with a Count of 3 the mask is bits 3..7.
    for (int k = Sorted_.Count; k < OEUserPoints; ++k) beyond |= 1u << k;
    UserWaveLen_->SetDisabledMask(beyond);
    if (PointsChanged) PointsChanged();
    const int position = Sorted_.PositionOf(d);
    // The selected point stays chosen even after dropping out of the list: the position -1 becomes
    // 0 through max.
    if (select && (position >= 0 || d == selectedBefore) && !empty) {
        WaveLen_->SetItemIndex(oewUserDef);
        UserWaveLen_->SetItemIndex(std::max(position, 0));
        GainUpdate();
    } else if (const int kept = Sorted_.PositionOf(selectedBefore); kept >= 0 && kept != UserWaveLen_->GetItemIndex()) {
        // The list moved under the chosen point: the choice stays with the point, not the position.
        UserWaveLen_->SetItemIndex(kept);
    } else {
        // Nothing moved, so the switchers are only told to show the value again.
        UserWaveLen_->NotifySwitchers();
    }
}

void TOEConv::RefreshOEConvHandlers() {
    if (!Registered_) return;
    // Resets the point number to 0, rebuilds the list without selecting, then recomputes the gain
    // and the user list's state.
    PointNum_->SetItemIndex(0);
    PointBookkeeping(0, false);
    WaveLenChanged();
}

std::string TOEConv::PointWavelengthText(int point) const {
    const double w = UserWavelength(point);
    return IsValidOEWavelength(w) ? Eng(w) + " m" : Shell_.LangStr("Empty");
}

std::string TOEConv::SortedPositionText(int position) const {
    // Any position outside 0..Count-1 gives "Empty".
    if (position < 0 || position >= Sorted_.Count) return Shell_.LangStr("Empty");
    return PointWavelengthText(Sorted_.Points[static_cast<std::size_t>(position)]);
}

}  // namespace vt
