/*
 * Builds the table of flash calibration and adjustment values, converts between raw flash numbers
 * and setting values, and keeps the changed flags for both sets. BuildTable makes one table per
 * model line; the two differ only in the GainDAC default. AdjustValueTable caches both tables, and
 * AdjustReadOrder turns each row's ReadRank into the order in which values are read, which differs
 * from the table's storage order. RawToSetting and SettingToRaw are inverse pairs per conversion,
 * and the bridge helpers map PlusD and MinusD to and from bridge voltage and balance.
 * ReadInfoFileValues copies the current settings into the information-file structure, and
 * TFlashChange enables each store command only while its set is changed.
 */
#include "link/AdjustmentValues.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "core/CalibrationSettingKeys.h"
#include "core/Handlers.h"
#include "core/Numeric.h"
#include "core/SettingReaders.h"
#include "link/InstrumentIdentity.h"
#include "link/InstrumentInfoFile.h"

namespace vt {

namespace {

// Indexed by the storage index g, so the names run Ch1Full, Ch2Full, Ch1Narrow, Ch2Narrow.
constexpr std::array<std::string_view, 4> GroupNames = {"Ch1Full", "Ch2Full", "Ch1Narrow", "Ch2Narrow"};
// The channel groups are read Ch1 Full, Ch1 Narrow, Ch2 Full, Ch2 Narrow and stored Ch1 Full, Ch2 Full,
// Ch1 Narrow, Ch2 Narrow.
constexpr std::array<int, 4> GroupReadRank = {0, 2, 1, 3};

// Channel rows take ranks base + 0..5, with base = GroupReadRank × 6; the other rows take ranks
// from 100 upward, so they are read after every channel row. For example, g = 1 (Ch2 Full) has
// read rank 2 and base 12, so its PlusD is read at rank 12, after Ch1 Narrow's ranks 6..11.
std::vector<TAdjustValue> BuildTable(bool second) {
    using C = TRawConversion;
    std::vector<TAdjustValue> t;
    // Only the plain rows use this counter; it is set to 100 once the channel groups are done.
    int rank = 0;
    const TCalibrationKeySet& keys = CalibrationKeys;
    for (int g = 0; g < 4; ++g) {
        const std::string group = ChannelGroupQuery(g);
        const TCalibrationGroupKeys& setting = keys.Group[static_cast<std::size_t>(g)];
        const int base = GroupReadRank[static_cast<std::size_t>(g)] * 6;
        auto add = [&](const char* key, TAdjustSetting s, double def, C conv, TAdjustSet marks, int r) {
            TAdjustValue v{.Group = group, .Key = key, .Setting = s, .Default = def, .Conversion = conv};
            v.Marks = marks;
            v.ReadRank = base + r;
            v.Channel = g;
            // GainFix values are read only on the first model line; the other channel rows are
            // read on both.
            if (conv == C::GainFix) v.ReadOn = TModelLines::First;
            t.push_back(std::move(v));
        };
        add("PlusD", setting.BridgeVolt, 32768, C::BridgePlus, TAdjustSet::Calibration, 0);
        add("MinusD", setting.Balance, 32768, C::BridgeMinus, TAdjustSet::Calibration, 1);
        add("LfComp", setting.LfDist, 32768, C::AsIs, TAdjustSet::Calibration, 2);
        add("ADC200mV", setting.Adc200mV, 4096, C::AsIs, TAdjustSet::Calibration, 3);
        add("GainFix", setting.GainFix, 0, C::GainFix, TAdjustSet::Adjustment, 4);
        // Only the narrow groups (g 2 and 3) carry PromBrNBW, so they have six rows and the full
        // groups have five. Rank 5 stays unused in the full groups.
        if (g >= 2) add("PromBrNBW", setting.PromBrNBW, 800, C::AsIs, TAdjustSet::Calibration, 5);
    }
    rank = 100;
    // Returns a pointer to the row just pushed. A later push_back may reallocate the vector, so
    // callers set Option or NoPrefix within the same statement, before the next row is added.
    auto plain = [&](const char* group, const std::string& key, TAdjustSetting setting, double def, C conv,
                     TAdjustSet marks, TModelLines readOn = TModelLines::Both) {
        TAdjustValue v{.Group = group, .Key = key, .Setting = setting, .Default = def, .Conversion = conv};
        v.Marks = marks;
        v.ReadOn = readOn;
        v.ReadRank = rank++;
        t.push_back(std::move(v));
        return &t.back();
    };
    const char* sampler = "Calibr:Sampler:";
    const TStrobeKeys& strobe = keys.Strobe;
    plain(sampler, "SRD1", strobe.Srd[0], 32768, C::Srd, TAdjustSet::Calibration);
    plain(sampler, "SRD2", strobe.Srd[1], 32768, C::Srd, TAdjustSet::Calibration);
    plain(sampler, "SRD3", strobe.Srd[2], 32768, C::Srd, TAdjustSet::Calibration, TModelLines::Second);
    plain(sampler, "StrbAmpl", strobe.Amplitude, 65535, C::StrbAmpl, TAdjustSet::Calibration, TModelLines::First);
    plain(sampler, "StrbDel", strobe.Delay, 65535, C::StrbDel, TAdjustSet::Calibration, TModelLines::First);
    plain(sampler, "ChFndSRD", strobe.ChFindSRD, 0, C::ChFindSrd, TAdjustSet::Adjustment);
    plain(sampler, "MINSRD1", strobe.MinSRD1, 0, C::Srd, TAdjustSet::Adjustment);
    plain(sampler, "MAXSRD1", strobe.MaxSRD1, 0, C::Srd, TAdjustSet::Adjustment);
    plain(sampler, "MINSRD2", strobe.MinSRD2, 0, C::Srd, TAdjustSet::Adjustment);
    plain(sampler, "MAXSRD2", strobe.MaxSRD2, 0, C::Srd, TAdjustSet::Adjustment);
    plain("Calibr:TB:", "TGUN", keys.CoarseTB, 30667, C::Tgun, TAdjustSet::Calibration);
    plain("Calibr:TB:", "Digit0", keys.CoarseDelay, 0, C::AsIs, TAdjustSet::Adjustment);
    plain("Calibr:TB:", "GainDAC", keys.FineTB, second ? 36387 : 18333, C::AsIs, TAdjustSet::Calibration);
    plain("Calibr:TB:", "MinDAC", keys.FineDelay, 16384, C::AsIs, TAdjustSet::Adjustment);
    // 32768 is 0 mV, the setting's own default.
    plain("Calibr:Trig:", "LvlZero", keys.LevelZero, 32768, C::LvlZero, TAdjustSet::Adjustment);
    // Both rows have no setting and mark neither set, because their values go to the timebase.
    plain("Calibr:SmplTB:", "CalIntrvlA", {}, 68267, C::SmplInterval, TAdjustSet::None);
    plain("Calibr:SmplTB:", "CalCurve", {}, 0, C::SmplCurve, TAdjustSet::None);
    // The converter's and the generators' values belong to their own settings, which mark and send.
    plain("OE", "DarkLevel", keys.OEDarkLevel, 50, C::Real, TAdjustSet::None)->NoPrefix = true;
    t.back().Option = optOptics;
    for (int k = 1; k <= 3; ++k) {
        const std::string n = std::to_string(k);
        const TOEPointKeys& point = keys.OEFactoryPoint[static_cast<std::size_t>(k - 1)];
        plain("OE", "FP" + n + "WLEN", point.Wavelength, 0, C::Real, TAdjustSet::None)->Option = optOptics;
        plain("OE", "FP" + n + "Gain", point.Gain, 0, C::Real, TAdjustSet::None)->Option = optOptics;
    }
    for (int k = 1; k <= 8; ++k) {
        const std::string n = std::to_string(k);
        const TOEPointKeys& point = keys.OEUserPoint[static_cast<std::size_t>(k - 1)];
        plain("OE", "UP" + n + "WLEN", point.Wavelength, 0, C::Real, TAdjustSet::None)->Option = optOptics;
        plain("OE", "UP" + n + "Gain", point.Gain, 0, C::Real, TAdjustSet::None)->Option = optOptics;
    }
    for (int k = 1; k <= 2; ++k) {
        const std::string out = "Out" + std::to_string(k) + ":";
        const TGenZeroKeys& zero = keys.GenZero[static_cast<std::size_t>(k - 1)];
        plain("Gen", out + "PosZero", zero.Positive, 0, C::AsIs, TAdjustSet::None)->Option = optGenerators;
        plain("Gen", out + "NegZero", zero.Negative, 0, C::AsIs, TAdjustSet::None)->Option = optGenerators;
    }
    return t;
}

}  // namespace

// Function-local statics are built once, on the first call, and C++ initialises them
// thread-safely. That first call builds both tables, whichever one is asked for, and the returned
// reference stays valid for the rest of the program.
const std::vector<TAdjustValue>& AdjustValueTable(bool secondModelLine) {
    static const std::vector<TAdjustValue> First = BuildTable(false);
    static const std::vector<TAdjustValue> Second = BuildTable(true);
    return secondModelLine ? Second : First;
}

std::vector<int> AdjustReadOrder(bool secondModelLine) {
    const auto& table = AdjustValueTable(secondModelLine);
    std::vector<int> order(table.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&table](int a, int b) {
        return table[static_cast<std::size_t>(a)].ReadRank < table[static_cast<std::size_t>(b)].ReadRank;
    });
    return order;
}

// Masking with 3 keeps the index inside the array for any int; for example, -1 maps to 3
// (Ch2Narrow).
std::string_view ChannelGroupName(int group) { return GroupNames[static_cast<std::size_t>(group & 3)]; }

std::string ChannelGroupQuery(int group) {
    // Bit 0 selects the channel and a value of 2 or more selects the narrow band. For example, 2
    // gives "Calibr:Sampler:Ch1:NarrowBW:".
    return std::string("Calibr:Sampler:") + ((group & 1) ? "Ch2:" : "Ch1:") + (group >= 2 ? "NarrowBW:" : "FullBW:");
}

// For Srd, n = 8192 gives 0, and n = 65536 gives 57344 / 56 / 1024 × 0.03 = 0.03 A. For LvlZero, n
// = 32768 gives 0 mV, and n = 33423 gives 655 / 13.1072 = 49.97, which rounds to 50 mV.
double RawToSetting(TRawConversion conversion, double n) {
    switch (conversion) {
        case TRawConversion::Srd: return (n - 8192) / 56 / 1024 * 0.03;
        case TRawConversion::StrbAmpl: return n / 65535 * 100;
        case TRawConversion::StrbDel: return (n - 5460) / 60075 * 5e-9;
        // Only exactly 1 maps to 1; 2, or a fractional value, gives 0.
        case TRawConversion::ChFindSrd: return n == 1 ? 1 : 0;
        case TRawConversion::Tgun: return n * 1.5e-13;
        case TRawConversion::LvlZero: return static_cast<double>(RoundHalfEven((n - 32768) / 13.1072));
        default: return n;
    }
}

// The inverse of RawToSetting, rounded half to even. Conversions without their own case, ChFindSrd
// included, are simply rounded. For example, Srd 0.03 A gives 0.03 / 0.03 × 1024 × 56 + 8192 =
// 65536.
std::int64_t SettingToRaw(TRawConversion conversion, double v) {
    switch (conversion) {
        case TRawConversion::Srd: return RoundHalfEven(v / 0.03 * 1024 * 56 + 8192);
        case TRawConversion::StrbAmpl: return RoundHalfEven(v / 100 * 65535);
        case TRawConversion::StrbDel: return RoundHalfEven(v / 5e-9 * 60075 + 5460);
        case TRawConversion::Tgun: return RoundHalfEven(v / 1.5e-13);
        case TRawConversion::LvlZero: return RoundHalfEven(v * 13.1072) + 32768;
        default: return RoundHalfEven(v);
    }
}

// 6.25e-5 equals 4.096 / 65536, the step that the two inverse helpers divide by. MinusD counts the
// other way, hence the negation. For example, plusD = minusD = 16000 gives p = 1, m = -1, so
// bridgeVolt = 1 and balance = 0; PlusDFromSettings(1, 0) and MinusDFromSettings(1, 0) both return
// 16000 again.
void BridgeFromRaw(std::int64_t plusD, std::int64_t minusD, double& bridgeVolt, double& balance) {
    const double p = static_cast<double>(plusD) * 6.25e-5;
    const double m = -static_cast<double>(minusD) * 6.25e-5;
    bridgeVolt = (p - m) / 2;
    balance = (p + m) / 2;
}

std::int64_t PlusDFromSettings(double bridgeVolt, double balance) {
    return RoundHalfEven((bridgeVolt + balance) / 4.096 * 65536);
}

std::int64_t MinusDFromSettings(double bridgeVolt, double balance) {
    return -RoundHalfEven((balance - bridgeVolt) / 4.096 * 65536);
}

std::string AdjustSectionPrefix(bool secondModelLine, bool adjustmentSet) {
    return std::string(secondModelLine ? "Veltrane_L3xx." : "Veltrane_L4xx.") + (adjustmentSet ? "Adjust." : "Calibr.");
}

// The store command is toggled only when the flag actually changes. While AdjustMenuShown returns
// true, the adjustment flag follows this flag on every call, both set and clear, even when the
// calibration flag was already at that value.
void TFlashChange::SetCalibrChanged(bool flag) {
    if (flag != Calibr_) {
        Calibr_ = flag;
        if (CalibrStoreAll) CalibrStoreAll->SetDisabled(!flag);
    }
    if (AdjustMenuShown && AdjustMenuShown()) SetAdjustChanged(flag);
}

// The early return means the store handler is touched only on a real change.
void TFlashChange::SetAdjustChanged(bool flag) {
    if (flag == Adjust_) return;
    Adjust_ = flag;
    if (AdjustStoreAll) AdjustStoreAll->SetDisabled(!flag);
}

// The constructors set at most one of the three typed pointers; a default-constructed setting has
// none, so it falls through to nullptr.
THandler* TAdjustSetting::Handler(TCommandTree* tree) const {
    if (Real_) return FindSetting(tree, *Real_);
    if (Int_) return FindSetting(tree, *Int_);
    if (Choice_) return FindSetting(tree, *Choice_);
    return nullptr;
}

double TAdjustSetting::Value(TCommandTree* tree) const {
    if (Real_) return ReadSetting(tree, *Real_, 0.0);
    if (Int_) return ReadSetting(tree, *Int_, 0.0);
    // A choice is read with an int fallback, so its index is returned.
    if (Choice_) return ReadSetting(tree, *Choice_, 0);
    return 0;
}

void ReadInfoFileValues(TCommandTree* tree, TInfoFileValues& values) {
    const TCalibrationKeySet& keys = CalibrationKeys;
    auto real = [tree](const auto& key) { return ReadSetting(tree, key, 0.0); };
    // Rounds half to even, so that integer settings stored as reals come back as whole numbers.
    auto whole = [&real](const TIntKey& key) { return static_cast<int>(RoundHalfEven(real(key))); };
    for (int ch = 0; ch < 2; ++ch) {
        TInfoFileValues::TChannel& c = values.Channels[static_cast<std::size_t>(ch)];
        for (const bool full : {true, false}) {
            // ch + 2 picks the narrow group, which matches the storage indices 0 to 3.
            const TCalibrationGroupKeys& group = keys.Group[static_cast<std::size_t>(ch + (full ? 0 : 2))];
            TInfoFileValues::TBand& b = full ? c.Full : c.Narrow;
            b.Balance = real(group.Balance);
            b.BridgeVoltage = real(group.BridgeVolt);
            if (!full) b.Bridge = real(group.PromBrNBW);
            b.SwingAdc = whole(group.Adc200mV);
            b.LfDistortion = whole(group.LfDist);
            b.FixedGainHigh = ReadSetting(tree, group.GainFix, 1) == 0;  // "High,Low"
        }
    }
    const TStrobeKeys& strobe = keys.Strobe;
    // A ChFindSRD value of 1 selects the second channel; any other value selects the first.
    TInfoFileValues::TChannel& found = values.Channels[ReadSetting(tree, strobe.ChFindSRD, 0) == 1 ? 1u : 0u];
    found.MinSrd1 = real(strobe.MinSRD1);
    found.MaxSrd1 = real(strobe.MaxSRD1);
    found.MinSrd2 = real(strobe.MinSRD2);
    found.MaxSrd2 = real(strobe.MaxSRD2);
    values.Srd1Current = real(strobe.Srd[0]);
    values.Srd2Current = real(strobe.Srd[1]);
    values.StrobeAmplitude = real(strobe.Amplitude);
    values.StrobeDelay = real(strobe.Delay);
    values.CoarseTimebase = real(keys.CoarseTB);
    values.FineTimebase = whole(keys.FineTB);
    values.CoarseTimebaseDelay = whole(keys.CoarseDelay);
    values.FineTimebaseDelay = whole(keys.FineDelay);
    values.ExtLevelZero = whole(keys.LevelZero);
}

}  // namespace vt
