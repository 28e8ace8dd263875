/*
 * Holds one record's points and turns them into shown values, units and screen positions. Data1_
 * holds the points (the real part of a spectrum) and Data2_ the second set (the imaginary part).
 * Every write through the setters or the non-const Data accessors flags a 256-point block in
 * Unmirrored1_ or Unmirrored2_. CopyToMirror copies the fields whole and only the blocks flagged
 * on either side, then clears both sides' flags. GetDisplayValue picks the value that ComplexScale
 * selects, and GetCentre and GetScale give the vertical frame that ValueToPixel and PixelToValue
 * map through.
 */
#include "acq/SignalObj.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "acq/TdrUnits.h"
#include "core/Decibels.h"
#include "core/InternalError.h"
#include "core/Numeric.h"

namespace vt {

namespace {
// Names this unit in every range-check error raised here.
constexpr const char* UnitName = "SignalObj_Unit";
}

std::string FftWindowName(int window) {
    static constexpr const char* Names[] = {"Rectangular",     "Hamming",       "Hanning", "Flattop",
                                            "Blackman-Harris", "Kaiser-Bessel"};
    // Only 0..5 have names, one for each of the six entries.
    if (window < 0 || window > 5) return {};
    return Names[window];
}

double PhaseDegrees(double re, double im) {
    // atan2 keeps the quadrant, so +-j gives +-90 and a negative real point 180 (never -180 for a
    // signed zero imaginary part).
    if (im == 0) return re < 0 ? 180.0 : 0.0;
    // Radians to degrees: re 1, im 1 gives 45.
    return std::atan2(im, re) * (180.0 / std::numbers::pi);
}

// Unmirrored1_ and Unmirrored2_ are not in the init list, so they take their AllChanged
// initialisers and the copy is seen as wholly changed.
TSignalObj::TSignalObj(const TSignalObj& other)
    : TSignalObjFields(other), Data1_(other.Data1_), Data2_(other.Data2_) {}

// The point arrays are inline arrays of doubles, so they are copied even on a move, and the flags
// again start all set.
TSignalObj::TSignalObj(TSignalObj&& other) noexcept
    : TSignalObjFields(std::move(other)), Data1_(other.Data1_), Data2_(other.Data2_) {}

TSignalObj& TSignalObj::operator=(const TSignalObj& other) {
    if (this == &other) return *this;
    TSignalObjFields::operator=(other);
    Data1_ = other.Data1_;
    Data2_ = other.Data2_;
    // Every point may now differ from what a mirror holds, so all blocks must be copied next time.
    MarkAllUnmirrored();
    return *this;
}

TSignalObj& TSignalObj::operator=(TSignalObj&& other) noexcept {
    if (this == &other) return *this;
    TSignalObjFields::operator=(std::move(other));
    Data1_ = other.Data1_;
    Data2_ = other.Data2_;
    MarkAllUnmirrored();
    return *this;
}

void TSignalObj::MarkBlocksBelow(TChangedBlocks& blocks, int n) {
    // Flags each block whose first point is below n. For n = 300, blocks 0 (start 0) and 1 (start
    // 256) are flagged and block 2 (start 512) is not. For n = 0, none are flagged.
    for (int b = 0; b < ChangedBlocks && (b << ChangedBlockShift) < n; ++b) blocks[static_cast<std::size_t>(b)] = 1;
}

void TSignalObj::CopyBlocks(const std::array<double, MaxSignalPoints>& from, std::array<double, MaxSignalPoints>& to,
                            TChangedBlocks& fromBlocks, TChangedBlocks& toBlocks) {
    constexpr int Block = 1 << ChangedBlockShift;
    // Neighbouring blocks in one copy.
    for (int b = 0; b < ChangedBlocks;) {
        if (!fromBlocks[static_cast<std::size_t>(b)] && !toBlocks[static_cast<std::size_t>(b)]) {
            ++b;
            continue;
        }
        int end = b + 1;
        while (end < ChangedBlocks && (fromBlocks[static_cast<std::size_t>(end)] || toBlocks[static_cast<std::size_t>(end)])) ++end;
        std::copy(from.begin() + b * Block, from.begin() + end * Block, to.begin() + b * Block);
        b = end;
    }
    // After the copy both sides hold equal points, so neither keeps a flag.
    fromBlocks.fill(0);
    toBlocks.fill(0);
}

void TSignalObj::CopyToMirror(TSignalObj& mirror) {
    if (this == &mirror) return;
    // The base assignment copies every field, including the name and the consumers' changed flags.
    static_cast<TSignalObjFields&>(mirror) = *this;
    // Either side's changes make the two differ there.
    CopyBlocks(Data1_, mirror.Data1_, Unmirrored1_, mirror.Unmirrored1_);
    CopyBlocks(Data2_, mirror.Data2_, Unmirrored2_, mirror.Unmirrored2_);
}

void TSignalObj::RestoreFromMirror(TSignalObj& mirror) {
    // The copy takes the union of both sides' flags, so going the other way restores exactly the
    // blocks either side changed.
    if (this == &mirror) return;
    // Equal both ways: the mirror copies back into this record.
    mirror.CopyToMirror(*this);
}

void TSignalObj::IndexError() { VT_INTERNAL_ERROR(UnitName, "Range check error: point index"); }

void TSignalObj::SetLength(int length) {
    // Length_ is 16-bit, which holds 4096.
    if (length < 0 || length > MaxSignalPoints) VT_INTERNAL_ERROR(UnitName, "Range check error: Length");
    Length_ = static_cast<std::uint16_t>(length);
}

void TSignalObj::SetDecimation(int n) {
    // d doubles while n is halved rounding up, giving the smallest power of two at or above n,
    // capped at 4096. For n = 5: (2,3), (4,2), (8,1), so d = 8. Any n of 1 or less gives 1.
    int d = 1;
    while (n > 1 && d < MaxSignalPoints) {
        d *= 2;
        n = (n + 1) / 2;
    }
    // At least 8 displayed points; the bound stays a power of two and at least 1 for any length.
    while (d > 1 && Length_ / d < 8) d /= 2;
    Decimation_ = static_cast<std::uint16_t>(d);
}

void TSignalObj::SetPhaseGateLevel(double db) {
    PhaseGateLevel_ = db;
    // Scaled by the current MagnitudeMax_, so this is only as fresh as the last
    // UpdateMagnitudeMax.
    PhaseGateLevelAbs_ = FromDb(PhaseGateLevel_) * MagnitudeMax_;
}

void TSignalObj::UpdateMagnitudeMax() {
    // For a waveform, both the maximum and the gate level stay as they are.
    if (!IsSpectrum_) return;
    MagnitudeMax_ = 0;
    // Starts at 1 to skip DC. A Length of 1 or less leaves the maximum at 0.
    for (int i = 1; i < Length_; ++i) {
        const double m = GetMagnitude(i);
        if (m > MagnitudeMax_) MagnitudeMax_ = m;
    }
    PhaseGateLevelAbs_ = FromDb(PhaseGateLevel_) * MagnitudeMax_;
}

bool TSignalObj::ChangedFlag(int consumer) const {
    if (consumer < 0 || consumer >= ConsumerCount) VT_INTERNAL_ERROR(UnitName, "Range check error: consumer");
    return ChangedFlags_[consumer];
}

void TSignalObj::ClearChangedFlag(int consumer) {
    if (consumer < 0 || consumer >= ConsumerCount) VT_INTERNAL_ERROR(UnitName, "Range check error: consumer");
    ChangedFlags_[consumer] = false;
}

double TSignalObj::GetPoint(int i) const {
    CheckIndex(i);
    const double v = Data1_[i];
    // For TDR, the stored value is turned into rho by removing TdrOffset_ and dividing by
    // TdrScale_, then into ohms when that unit is chosen.
    if (TdrUnit_ == tdrNone || Raw_) return v;
    const double rho = (v - TdrOffset_) / TdrScale_;
    return TdrUnit_ == tdrOhm ? RhoToOhm(rho) : rho;
}

double TSignalObj::GetSecondPoint(int i) const {
    CheckIndex(i);
    return Data2_[i];
}

void TSignalObj::SetSecondPoint(int i, double v) {
    CheckIndex(i);
    Data2_[i] = v;
    // Point i lies in block i >> 8: point 300 is in block 1.
    Unmirrored2_[static_cast<std::size_t>(i) >> ChangedBlockShift] = 1;
}

double TSignalObj::GetMagnitude(int i) const {
    if (!IsSpectrum_) VT_INTERNAL_ERROR(UnitName, "??????  Non-Spectr   !!!");
    CheckIndex(i);
    return std::sqrt(Data1_[i] * Data1_[i] + Data2_[i] * Data2_[i]);
}

double TSignalObj::GetPhase(int i) const {
    CheckIndex(i);
    // Below the absolute gate level, the phase reads 0 rather than noise.
    if (PhaseGate_ && GetMagnitude(i) < PhaseGateLevelAbs_) return 0;
    return PhaseDegrees(Data1_[i], Data2_[i]);
}

double TSignalObj::GetDisplayValue(int i) const {
    // Display index 0 is the point at ViewStart.
    const int k = i + ViewStart_;
    if (!IsSpectrum_) return GetPoint(k);
    switch (ComplexScale_) {
        case csMagnitude: {
            CheckIndex(k);
            // With SkipDC, the DC point is shown as 0.
            if (k == 0 && SkipDC_) return 0;
            const double m = GetMagnitude(k);
            if (!DbOn_) return m;
            const double db = Db20(m);
            // For a unit of W, the 20-log value is halved.
            return VertUnit_ == "W" ? db / 2 : db;
        }
        case csPhase: return GetPhase(k);
        case csReal: return GetPoint(k);
        case csImaginary: return GetSecondPoint(k);
        default: return 55555;
    }
}

std::string TSignalObj::GetVertUnit() const {
    if (TdrUnit_ == tdrNone || Raw_) return VertUnit_;
    switch (TdrUnit_) {
        case tdrRho: return "Rho";
        case tdrOhm: return "\u2126";
        case tdrNoUnit: return {};
        default: return "?";
    }
}

std::string TSignalObj::GetDisplayUnit() const {
    // Phase is always shown in degrees, whatever the vertical unit.
    if (IsSpectrum_ && ComplexScale_ == csPhase) return "\u00B0";
    if (IsDbMagnitude()) return "dB" + VertUnit_;
    return GetVertUnit();
}

double TSignalObj::GetCentre() const {
    if (IsSpectrum_ && ComplexScale_ == csPhase) return PhaseOffset_;
    if (IsDbMagnitude()) return DbOffset_;
    return VertOffset_ + ViewPosition_;
}

double TSignalObj::GetScale() const {
    // One division spans 45 degrees times the factor.
    if (IsSpectrum_ && ComplexScale_ == csPhase) return PhaseScaleFactor_ * 45.0;
    if (IsDbMagnitude()) return DbScale_;
    return VertScale_ * ViewScaleFactor_;
}

std::int32_t TSignalObj::TimeToColumn(double t) const {
    // Rounded half to even, then clamped to the 32-bit range.
    const std::int64_t c = RoundHalfEven(IndexToColumn(TimeToIndex(t)));
    if (c > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (c < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(c);
}

double TSignalObj::ValueToPixel(double v) const {
    // 1024 rows over 8 divisions gives 128 rows per scale unit, with the centre on row 512. Centre
    // 0, scale 0.5, v = 1 gives 1 * 1024 / 4 + 512 = 768. Far-off values are clamped to the 32-bit
    // range.
    const double row = (v - GetCentre()) * 1024.0 / (8.0 * GetScale()) + 512.0;
    if (row > 2147483647.0) return 2147483647.0;
    if (row < -2147483647.0) return -2147483647.0;
    return row;
}

double TSignalObj::PixelToValue(double row) const {
    // Inverse of ValueToPixel without the clamp: row 768 at scale 0.5 gives centre + 1.
    return GetCentre() + (row - 512.0) / (1024.0 / (8.0 * GetScale()));
}

int TSignalObj::GetDecimatedLength() const {
    if (Decimation_ == 0) VT_INTERNAL_ERROR(UnitName, "Range check error: Decimation");
    // With Length 512 and Decimation 4, 128 points are shown.
    return Length_ / Decimation_;
}

void TSignalObj::Assign(const TSignalObj& other) {
    // Only header fields: the name, view settings, flags and points stay as they were.
    Length_ = other.Length_;
    IsSpectrum_ = other.IsSpectrum_;
    HorUnit_ = other.HorUnit_;
    Origin_ = other.Origin_;
    SampleInterval_ = other.SampleInterval_;
    VertUnit_ = other.VertUnit_;
    VertOffset_ = other.VertOffset_;
    VertScale_ = other.VertScale_;
    Window_ = other.Window_;
    Dielectric_ = other.Dielectric_;
    TdrUnit_ = other.TdrUnit_;
    TdrScale_ = other.TdrScale_;
    TdrOffset_ = other.TdrOffset_;
    Raw_ = other.Raw_;
}

void TSignalObj::AssignWithData(const TSignalObj& other) {
    Assign(other);
    // Copies the new Length_ points and flags the blocks that cover them. Data2 is copied only for
    // a spectrum.
    std::copy_n(other.Data1_.begin(), Length_, Data1_.begin());
    MarkBlocksBelow(Unmirrored1_, Length_);
    if (IsSpectrum_) {
        std::copy_n(other.Data2_.begin(), Length_, Data2_.begin());
        MarkBlocksBelow(Unmirrored2_, Length_);
    }
}

}  // namespace vt
