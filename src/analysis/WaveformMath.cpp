/*
 * Computes the math function signals F1 to F4 from stored signal records and builds the menu
 * handlers that configure them. The free functions do the numeric work: arithmetic between two
 * records or a record and a constant, unary operators, interpolation to a fixed length and
 * smoothing. Each writes a result record that may also be one of its inputs. TWaveformMath creates
 * per-function handlers for operator, sources, constant, smoothing length and trend measurement,
 * enables them by operator and passes each change on through Changed. EvaluateMathFunction maps a
 * signal index to a function, Evaluate dispatches on the operator, and Report and Withdraw keep at
 * most one shown error text per function.
 */
#include "analysis/WaveformMath.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <span>
#include <utility>

#include "acq/DerivedSettingKeys.h"
#include "acq/RefSineCapture.h"
#include "acq/ReferenceSine.h"
#include "acq/SignalObj.h"
#include "acq/SignalSources.h"
#include "acq/WaveformTransfer.h"
#include "acq/ZoomViews.h"
#include "analysis/FftTransform.h"
#include "analysis/Spectra.h"
#include "core/CommandTree.h"
#include "core/DotNumberText.h"
#include "core/EngineeringText.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "core/UserServices.h"

namespace vt {

namespace {

// Items of both source selectors; the excluded masks below are built from bits at the
// signal-source numbers.
constexpr const char* SourceItems = "Ch1,Ch1B2,Ch2,Ch2B2,F1,F2,F3,F4,M1,M2,M3,M4,S1,S2,XY,DB,Hist,Const,None";
constexpr std::uint32_t Bit(int s) { return 1u << s; }
// Sources that are not stored records; Source1 may pick none of them.
constexpr std::uint32_t NotRecord = Bit(ssXY) | Bit(ssDB) | Bit(ssHist) | Bit(ssConst) | Bit(ssNone);
// Same set with the constant allowed back, so Source2 can feed a constant to the arithmetic
// operators.
constexpr std::uint32_t NotRecordNorConst = NotRecord & ~Bit(ssConst);
// Indexed by operator number; OperatorName looks each one up as a language string for error texts.
constexpr const char* OperatorKeys[MathOperatorCount] = {
    "Add",       "Subtract",    "Multiply",   "Divide",    "Invert",     "Absolute",  "Exponent_e",
    "Exponent10", "Logarithm_e", "Logarithm10", "Differentiate", "Integrate", "InverseFFT", "IntLinear",
    "IntSinx_x", "Smoothing",   "Trend",      "Normalize", "LowJitter"};
// Smallest divisor magnitude that Floored lets through.
constexpr double Tiny = 1e-50;
// Value a logarithm gives for a sample at or below zero.
constexpr double LogOfNothing = -1e10;
// Exponents are clamped to plus or minus this, which keeps exp finite.
constexpr double ExpLimit = 200;
// Interpolation always yields this many points; with the length limit below, the stretch factor is
// at least 2.
constexpr int InterpolatedPoints = 512;
constexpr int LongestInterpolated = 256;

// Keeps the sign and raises the magnitude to Tiny: Floored(0) is 1e-50 and Floored(-1e-60) is
// -1e-50.
double Floored(double x) { return std::fabs(x) < Tiny ? (x >= 0 ? Tiny : -Tiny) : x; }

// Source numbers below SignalRecordCount name stored records; the others are pseudo sources.
bool HoldsRecord(int source) { return source >= 0 && source < SignalRecordCount; }

// A computation whose target is also its source reads from a copy.
struct TUnaliased {
    // If source and target are the same object, the target's data is overwritten while samples are
    // still being read; the copy keeps the input intact.
    TUnaliased(const TSignalObj& source, const TSignalObj& target) : Ref(&source) {
        if (&source != &target) return;
        Copy = std::make_unique<TSignalObj>();
        Copy->AssignWithData(source);
        Ref = Copy.get();
    }
    // Owns the copy only in the aliased case; it must outlive every read through Ref.
    std::unique_ptr<TSignalObj> Copy;
    // Points either to the caller's source or to Copy.
    const TSignalObj* Ref;
};

}  // namespace

// ------------------------------------------------------------------------------------ arithmetic

double DivisionScale(double scale1, double offset1, double scale2, double offset2) {
    // Largest magnitude of signal 1 at the top or bottom edge of the plus or minus 4 divisions
    // around its offset.
    const double numerator = std::max(std::fabs(offset1 + 4 * scale1), std::fabs(offset1 - 4 * scale1));
    // Finds the grid line from -4 to 4 where signal 2 is closest to zero; the strict comparison
    // keeps the higher line on a tie.
    int best = 4;
    for (int k = 3; k >= -4; --k)
        if (std::fabs(offset2 + k * scale2) < std::fabs(offset2 + best * scale2)) best = k;
    // Steps one division away from that near-zero line so the divisor is not the smallest value.
    // Example: scale1 1, offset1 0 give 4; scale2 1, offset2 0.5 end at best 0, m 1, divisor 1.5,
    // scale 4 / 1.5 = 2.67.
    const int m = best == 4 ? best - 1 : best + 1;
    const double divisor = std::fabs(offset2 + m * scale2);
    // A zero divisor falls back to signal 1's scale.
    return divisor > 0 ? numerator / divisor : scale1;
}

// With no second source the constant is applied sample by sample and the vertical settings stay
// those of source1; with two records the result takes the shorter length and derives scale, offset
// and units from both.
void MathArith(const TSignalObj& source1, const TSignalObj* source2, TSignalObj& target, double constant, int op) {
    // Each source gets its own unaliased view, so even a target that is both sources is read from
    // copies.
    const TUnaliased a(source1, target);
    std::unique_ptr<TUnaliased> b = source2 ? std::make_unique<TUnaliased>(*source2, target) : nullptr;
    const TSignalObj& s1 = *a.Ref;
    const TSignalObj* s2 = b ? b->Ref : nullptr;
    if (!s2) {
        target.AssignWithData(s1);
        target.SetMathResult(true);
        // Division by a constant near zero uses the floored constant.
        const double c = op == moDiv ? Floored(constant) : constant;
        const auto apply = [op, c](double x) {
            switch (op) {
                case moAdd: return x + c;
                case moSub: return x - c;
                case moMult: return x * c;
                // Default covers division.
                default: return x / c;
            }
        };
        double* re = target.Data1();
        double* im = target.Data2();
        const int n = target.Length();
        for (int k = 0; k < n; ++k) re[k] = apply(re[k]);
        // A real constant moves a spectrum's real part only; a product or quotient scales both.
        if (s1.IsSpectrum() && (op == moMult || op == moDiv))
            for (int k = 0; k < n; ++k) im[k] = apply(im[k]);
        // Scale, offset and unit are left as copied from source1.
        return;
    }
    const int l1 = s1.Length(), l2 = s2->Length();
    // Unequal lengths: the longer record is read every ratio-th sample. Example: lengths 1000 and
    // 500 give n 500, ratio 2, step1 2, step2 1; 1000 and 300 give ratio 3 and read indices up to
    // 897.
    const int n = std::min(l1, l2);
    // Guards the division when one record is empty.
    const int ratio = n > 0 ? std::max(l1, l2) / n : 1;
    const int step1 = l1 > l2 ? ratio : 1, step2 = l2 > l1 ? ratio : 1;
    const bool complex1 = s1.IsSpectrum(), complex2 = s2->IsSpectrum();
    const bool complex = complex1 || complex2;
    // Length, spectrum flag and sample interval are set before the loop so the target is shaped
    // for the result it receives.
    target.Assign(s1);
    target.SetMathResult(true);
    target.SetLength(n);
    target.SetSpectrum(complex);
    // When source1 is the one decimated its interval grows by the step; otherwise it is kept.
    target.SetSampleInterval(s1.SampleInterval() * step1);
    const double *re1 = s1.Data1(), *im1 = s1.Data2(), *re2 = s2->Data1(), *im2 = s2->Data2();
    double* re = target.Data1();
    double* im = target.Data2();
    for (int k = 0; k < n; ++k) {
        // A real input counts as having imaginary part 0, so the complex formulas below also serve
        // real data.
        const double x1 = re1[k * step1], y1 = complex1 ? im1[k * step1] : 0;
        const double x2 = re2[k * step2], y2 = complex2 ? im2[k * step2] : 0;
        double x = 0, y = 0;
        switch (op) {
            case moAdd: x = x1 + x2, y = y1 + y2; break;
            case moSub: x = x1 - x2, y = y1 - y2; break;
            // Complex product (x1 + i y1)(x2 + i y2).
            case moMult: x = x1 * x2 - y1 * y2, y = x1 * y2 + x2 * y1; break;
            default:
                if (complex2) {
                    // Complex quotient: numerator times the conjugate of the divisor, over its
                    // squared magnitude, floored against zero.
                    const double d = Floored(x2 * x2 + y2 * y2);
                    x = (x1 * x2 + y1 * y2) / d;
                    y = (x2 * y1 - x1 * y2) / d;
                } else {
                    // A real divisor scales both parts of the numerator.
                    const double d = Floored(x2);
                    x = x1 / d;
                    y = y1 / d;
                }
        }
        re[k] = x;
        // The imaginary part is written only for a complex result.
        if (complex) im[k] = y;
    }
    const double sc1 = s1.VertScale(), of1 = s1.VertOffset(), sc2 = s2->VertScale(), of2 = s2->VertOffset();
    const std::string &u1 = s1.GetVertUnitRaw(), &u2 = s2->GetVertUnitRaw();
    switch (op) {
        case moAdd:
        case moSub:
            // Sum and difference take the larger scale and combine the offsets; differing units
            // become "?".
            target.SetVertScale(std::max(sc1, sc2));
            target.SetVertOffset(op == moAdd ? of1 + of2 : of1 - of2);
            target.SetVertUnit(u1 == u2 ? u1 : "?");
            break;
        case moMult:
            target.SetVertScale(std::max({sc1 * sc2, sc1 * of2, sc2 * of1}));
            target.SetVertOffset(of1 * of2);
            // Units are joined with "*" when both are set; otherwise whichever one is set is kept.
            target.SetVertUnit(!u1.empty() && !u2.empty() ? u1 + "*" + u2 : (u1.empty() ? u2 : u1));
            break;
        default:
            target.SetVertScale(DivisionScale(sc1, of1, sc2, of2));
            target.SetVertOffset(0);
            // Equal units cancel to an empty unit; the offset is reset and the scale comes from
            // DivisionScale.
            target.SetVertUnit(u1 != u2 ? u1 + "/ " + u2 : "");
    }
    // Mismatched time or frequency units mark the result's horizontal unit unknown.
    if (s1.HorUnit() != s2->HorUnit()) target.SetHorUnit("?");
}

// ------------------------------------------------------------------------------------------ unary

bool MathUnaryFunction(const TSignalObj& source, TSignalObj& target, int op) {
    const int n = source.Length();
    // These checks come before the copy, so a refused operation leaves the target untouched and
    // returns false.
    if (op == moDifAl && n < 2) return false;
    if (op == moIFFT && !IsFftSize(n)) return false;
    const TUnaliased a(source, target);
    const TSignalObj& s = *a.Ref;
    // Operators with no case below leave the target as this copy of the source and still return
    // true.
    target.AssignWithData(s);
    target.SetMathResult(true);
    const double* x = s.Data1();
    double* y = target.Data1();
    const double dt = s.SampleInterval();
    const double scale = s.VertScale();
    switch (op) {
        case moInvert:
            for (int k = 0; k < n; ++k) y[k] = -x[k];
            target.SetVertOffset(-s.VertOffset());
            break;
        case moAbs:
            for (int k = 0; k < n; ++k) y[k] = std::fabs(x[k]);
            target.SetVertOffset(std::fabs(s.VertOffset()));
            break;
        case moExpE:
        case moExp10: {
            const double f = op == moExpE ? 1.0 : std::numbers::ln10;
            // Exp10 scales by ln 10, since exp(x ln 10) equals 10 to the x.
            for (int k = 0; k < n; ++k) y[k] = std::exp(std::clamp(x[k] * f, -ExpLimit, ExpLimit));
            target.SetVertScale(1);
            target.SetVertOffset(4);
            target.SetVertUnit("");
            break;
        }
        case moLogE:
        case moLog10: {
            const double f = op == moLogE ? 1.0 : 1 / std::numbers::ln10;
            // The floor value is also multiplied by f, so Log10 gives about -4.34e9 for a
            // non-positive sample.
            for (int k = 0; k < n; ++k) y[k] = (x[k] > 0 ? std::log(x[k]) : LogOfNothing) * f;
            target.SetVertScale(1);
            target.SetVertOffset(0);
            target.SetVertUnit("");
            break;
        }
        case moDifAl:
            // One-sided differences at both ends, central ones inside; with n 2 both points get
            // (x1 - x0) / dt.
            y[0] = (x[1] - x[0]) / dt;
            for (int k = 1; k < n - 1; ++k) y[k] = (x[k + 1] - x[k - 1]) / (2 * dt);
            y[n - 1] = (x[n - 1] - x[n - 2]) / dt;
            // Example: scale 1 and dt 1e-3 give a scale of 100.
            target.SetVertScale(scale * 5 / (50 * dt));
            target.SetVertOffset(0);
            target.SetVertUnit(s.GetVertUnitRaw() + "/ " + s.HorUnit());
            break;
        case moIntAl:
            if (n > 0) y[0] = 0;
            // Trapezoidal running sum from 0: x 1,1,1 with dt 0.5 give 0, 0.5, 1.0.
            for (int k = 1; k < n; ++k) y[k] = y[k - 1] + (x[k] + x[k - 1]) * dt / 2;
            target.SetVertScale(scale * 2 * 50 * dt);
            target.SetVertOffset(0);
            target.SetVertUnit(s.GetVertUnitRaw() + "*" + s.HorUnit());
            break;
        case moIFFT: {
            double* im = target.Data2();
            // Both parts of the first bin are doubled before the inverse transform; its status
            // result is not checked.
            y[0] *= 2;
            im[0] *= 2;
            int status = 0;
            FftTransform(n, true, y, status, im);
            target.SetSpectrum(false);
            target.SetHorUnit(InverseSpectrumHorUnit(s.HorUnit()));
            // The new interval is the reciprocal of the spectrum's span: n bins of width dt. A
            // zero width gives 0.
            target.SetSampleInterval(dt != 0 ? 1 / (n * dt) : 0);
            target.SetOrigin(0);
            break;
        }
        default: break;
    }
    return true;
}

// Too short or too long a source leaves the target as a plain copy; otherwise the result has
// exactly InterpolatedPoints samples at the interval divided by b.
void MathInterpolate(const TSignalObj& source, TSignalObj& target, bool sinc) {
    const TUnaliased a(source, target);
    const TSignalObj& s = *a.Ref;
    target.AssignWithData(s);
    target.SetMathResult(true);
    const int n = s.Length();
    if (n < 3 || n > LongestInterpolated) return;
    // Integer stretch factor; example n 100 gives b 5, 500 interpolated points, and the last 12
    // padded.
    const int b = InterpolatedPoints / n;
    const auto one = [&](const double* x, double* y) {
        if (!sinc) {
            for (int i = 0; i < n; ++i) {
                // Straight line from each sample to the next; the last sample has no successor, so
                // its block repeats it.
                const double e = i + 1 < n ? (x[i + 1] - x[i]) / b : 0;
                for (int f = 0; f < b; ++f) y[i * b + f] = x[i] + f * e;
            }
            for (int j = n * b; j < InterpolatedPoints; ++j) y[j] = x[n - 1];
            return;
        }
        // sin(pi (u - k)) = (-1)^k sin(pi u): one sine per point.
        for (int j = 0; j < InterpolatedPoints; ++j) {
            // Points on an original sample keep it exactly; elsewhere u is never an integer, so no
            // term divides by zero.
            if (j % b == 0 && j / b < n) {
                y[j] = x[j / b];
                continue;
            }
            const double u = static_cast<double>(j) / b;
            double sum = 0;
            for (int k = 0; k < n; k += 2) sum += x[k] / (u - k);
            for (int k = 1; k < n; k += 2) sum -= x[k] / (u - k);
            y[j] = std::sin(std::numbers::pi * u) / std::numbers::pi * sum;
        }
    };
    one(s.Data1(), target.Data1());
    // A spectrum's imaginary part is interpolated the same way.
    if (s.IsSpectrum()) one(s.Data2(), target.Data2());
    target.SetSampleInterval(s.SampleInterval() / b);
    target.SetLength(InterpolatedPoints);
}

// length is the full window length (2k + 3 from Evaluate); each part of a spectrum is smoothed
// separately.
void MathSmooth(const TSignalObj& source, TSignalObj& target, int length) {
    const TUnaliased a(source, target);
    target.AssignWithData(*a.Ref);
    target.SetMathResult(true);
    const int n = target.Length();
    // An empty record stays an empty copy.
    if (n <= 0) return;
    SmoothMovingAverage(std::span<double>(target.Data1(), static_cast<std::size_t>(n)), n - 1, length, 0);
    if (target.IsSpectrum())
        SmoothMovingAverage(std::span<double>(target.Data2(), static_cast<std::size_t>(n)), n - 1, length, 0);
}

// -------------------------------------------------------------------------------------- settings

namespace {

// The operators' items, in the order of their numbers.
std::string OperatorItems() {
    // The item order is the operator numbering, since menu indexes are compared directly with the
    // mo constants.
    std::string operators;
    for (const char* name : {"Add", "Sub", "Mult", "Div", "Invert", "Abs", "Exp_e", "Exp_10", "Log_e", "Log_10",
                             "Dif_al", "Int_al", "IFFT", "LinInt", "SinInt", "Smooth", "Trend", "nnn", "mmm"})
        operators += (operators.empty() ? "" : ",") + std::string(name);
    return operators;
}

// Stored as k; shown, entered and answered as the window length 2k + 3 (an even one lowered).
TEditConfig SmoothLengthConfig() {
    TEditConfig smooth{.Minimum = 0, .Default = 2, .Maximum = 24, .CoarseStep = 1, .CoarseKind = skLinear,
                       .FineStep = 1, .FineKind = skLinear, .Resolution = 1, .Digits = 3};
    smooth.OnFormat = [](TEditHandler&, double k) { return std::to_string(2 * static_cast<int>(k) + 3); };
    smooth.OnCorrect = [](TEditHandler&, double length) {
        // Example: 8 becomes 7 and k 2, shown as 7; 2 becomes 1 and k clamps to 0, shown as 3; the
        // largest k, 24, is shown as 51.
        const double odd = std::floor(length) - (static_cast<long long>(std::floor(length)) % 2 == 0 ? 1 : 0);
        return std::clamp(std::floor((odd - 3) / 2), 0.0, 24.0);
    };
    return smooth;
}

}  // namespace

// Builds one shared function selector, then the handlers of each function; the operator list is
// built once for all of them.
void TWaveformMath::CreateMathHandlers(TCommandTree& tree) {
    TSpider& root = tree.Root();
    Select_ = &root.AddRadioHandler(DerivedMenuKeys().FuncSelect, {.Items = "F1,F2,F3,F4"});
    const std::string operators = OperatorItems();
    for (int f = 0; f < MathFunctionCount; ++f) {
        AddFunctionChoices(root, f, operators);
        AddFunctionValues(root, f);
    }
}

void TWaveformMath::AddFunctionChoices(TSpider& root, int f, const std::string& operators) {
    const TFunctionKeys& keys = FunctionKeys(f);
    const int source = FuncSignalIndex(f);
    THandlers& h = Handlers_[static_cast<std::size_t>(f)];
    // Display on or off also sets the function's signal in the records; turning it off clears any
    // error it shows.
    h.Display = &root.AddOnOffHandler(keys.Display, {.AfterChange = [this, f, source](THandler& hd) {
                                                              const bool on = static_cast<TOnOffHandler&>(hd).GetOn();
                                                              if (TSignalRecords* r = Shell_.Records())
                                                                  r->SignalsOn().SetOn(source, on);
                                                              if (!on) Withdraw(f);
                                                              Changed(f, false);
                                                          }});
    // The normalized channel and the re-timing are chosen by their features: hidden from the menu.
    h.Operat = &root.AddRadioHandler(keys.Operat, {.Items = operators,
                                                       .DisabledMask = Bit(moNormalized) | Bit(moRefSine),
                                                       .AfterChange = [this, f](THandler&) {
                                                           Withdraw(f);
                                                           UpdateMathControls(f);
                                                           Changed(f, true);
                                                       }});
    h.Source1 = &root.AddSignalSourceHandler(keys.Source1, {.Items = SourceItems,
                                                                .ExcludedMask = NotRecord,
                                                                .AfterChange = [this, f](THandler&) {
                                                                    Withdraw(f);
                                                                    Changed(f, false);
                                                                }});
    // Source2 only re-enables controls, since picking Const is what enables the constant edit.
    h.Source2 = &root.AddSignalSourceHandler(keys.Source2, {.Items = SourceItems,
                                                                .ExcludedMask = NotRecordNorConst,
                                                                .AfterChange = [this, f](THandler&) {
                                                                    UpdateMathControls(f);
                                                                    Changed(f, false);
                                                                }});
}

void TWaveformMath::AddFunctionValues(TSpider& root, int f) {
    const TFunctionKeys& keys = FunctionKeys(f);
    const int source = FuncSignalIndex(f);
    THandlers& h = Handlers_[static_cast<std::size_t>(f)];
    const auto changed = [this, f](THandler&) { Changed(f, false); };
    TEditConfig constant{.Minimum = -1e8, .Default = 0.4, .Maximum = 1e8, .CoarseStep = 1, .CoarseKind = sk125,
                         .FineStep = 0.01, .FineKind = skProportional, .Resolution = 1e-12, .FormatMode = 3,
                         .Digits = 6};
    // The constant is shown in engineering notation with the vertical unit of the function's own
    // record.
    constant.OnFormat = [this, source](TEditHandler&, double v) {
        const TSignalRecords* r = Shell_.Records();
        return FloatToEngStr(3, 6, false, false, v) + (r ? r->Record(source).GetVertUnit() : std::string());
    };
    h.Const = &root.AddDoubleEditHandler(keys.Const, {.Config = std::move(constant),
                                                          .ColorSource = source, .AfterChange = changed});
    h.SmoothLen = &root.AddIntEditHandler(keys.SmoothLen, {.Config = SmoothLengthConfig(),
                                                               .ColorSource = source, .AfterChange = changed});
    h.TrendMeas = &root.AddRadioHandler(
        keys.TrendMeas, {.Items = "Period,Freq,PosWidth,NegWidth,RiseTime,FallTime,PosDuty,NegDuty",
                             .AfterChange = [this, f](THandler&) { Changed(f, true); }});
}

int TWaveformMath::Selected() const {
    // Stays in 0 to 3 and gives 0 before the selector exists.
    return Select_ ? std::clamp(Select_->GetItemIndex(), 0, MathFunctionCount - 1) : 0;
}

void TWaveformMath::UpdateMathControls(int function) {
    // at throws for a function number out of range.
    const THandlers& h = Handlers_.at(static_cast<std::size_t>(function));
    // Handlers not yet created: nothing to update.
    if (!h.Operat) return;
    const int op = h.Operat->GetItemIndex();
    // Operators numbered below moInvert are the four two-operand ones.
    const bool two = op < moInvert;
    h.Source2->SetDisabled(!two);
    h.Const->SetDisabled(!(two && h.Source2->GetSource() == ssConst));
    h.SmoothLen->SetDisabled(op != moSmooth);
    // A function that the TDR feature uses is locked in its display, operator and first source.
    const bool tdr = Tdr && Tdr->UsesFunction(function);
    h.Display->SetDisabled(tdr);
    h.Operat->SetDisabled(tdr);
    h.Source1->SetDisabled(tdr);
}

void TWaveformMath::UpdateAllMathControls() {
    for (int f = 0; f < MathFunctionCount; ++f) UpdateMathControls(f);
}

void TWaveformMath::ResetAllTrendAverages() {
    if (!Trend) return;
    for (int f = 0; f < MathFunctionCount; ++f) Trend->ResetTrendAverage(f);
}

void TWaveformMath::Changed(int function, bool restartTrend) {
    // A restart resets only this function's trend average, then the settings listener is told.
    if (restartTrend && Trend) Trend->ResetTrendAverage(function);
    if (SettingsChanged) SettingsChanged();
}

std::string TWaveformMath::OperatorName(int op) const {
    // Out-of-range numbers give an empty name.
    return op >= 0 && op < MathOperatorCount ? Shell_.LangStr(OperatorKeys[op]) : std::string();
}

void TWaveformMath::Withdraw(int function) {
    std::string& kept = Errors_.at(static_cast<std::size_t>(function));
    if (kept.empty()) return;
    // Clears this function's kept text before searching, so the search sees only the other
    // functions.
    const std::string text = std::exchange(kept, std::string());
    // One box stands for a text: it stays while another function still has that cause.
    if (std::find(Errors_.begin(), Errors_.end(), text) == Errors_.end()) Shell_.WithdrawProgramMessage(text);
}

bool TWaveformMath::Report(int function, const std::string& text) {
    std::string& kept = Errors_.at(static_cast<std::size_t>(function));
    // No error: returns true without withdrawing a kept message; a successful evaluation withdraws
    // it later.
    if (text.empty()) return true;
    // The same text again shows no second message but still reports failure.
    if (text != kept) {
        Withdraw(function);
        kept = text;
        // Found by the acquisition cycle: nothing may wait for a person here.
        Shell_.ShowProgramMessage(text);
    }
    return false;
}

// ------------------------------------------------------------------------------------ evaluation

bool TWaveformMath::Evaluate(int function, TSignalObj& target) {
    const THandlers& h = Handlers_.at(static_cast<std::size_t>(function));
    // Records must exist; EvaluateMathFunction checks this before calling.
    TSignalRecords& records = *Shell_.Records();
    if (!h.Operat) return false;
    const int op = h.Operat->GetItemIndex();
    const int from = h.Source1->GetSource();
    // The normalized channel is computed by the TDR feature: function 0 asks for 1, every other
    // function for 2.
    if (op == moNormalized) return Tdr && Tdr->EvalTdrNormalizedFunction(function == 0 ? 1 : 2, target);
    if (!HoldsRecord(from)) return false;
    const TSignalObj& source = records.Record(from);
    switch (op) {
        case moAdd:
        case moSub:
        case moMult:
        case moDiv: {
            const int second = h.Source2->GetSource();
            // A Const second source applies the constant edit's value; any other non-record source
            // fails.
            if (second == ssConst) MathArith(source, nullptr, target, h.Const->GetValue(), op);
            else if (HoldsRecord(second)) MathArith(source, &records.Record(second), target, 0, op);
            else return false;
            return true;
        }
        case moLinInt:
        case moSinInt: MathInterpolate(source, target, op == moSinInt); return true;
        // The stored k becomes the full window length, 3 for k 0.
        case moSmooth: MathSmooth(source, target, 2 * h.SmoothLen->GetValue() + 3); return true;
        case moTrend: return Trend && Trend->CalcTrendWaveform(function, from, h.TrendMeas->GetItemIndex());
        case moRefSine: {
            const TRefSine* sine = Capture ? Capture->Sine() : nullptr;
            if (!sine) return false;
            // The reference sine comes from the capture; the Ch2 record is passed as a second
            // input.
            ResampleByRefSine(*sine, source, records.Record(ssCh2), target);
            return true;
        }
        default: break;
    }
    // The unary operators.
    std::string error;
    // Unary operators numbered below moIFFT refuse a spectrum; the inverse FFT needs a spectrum
    // whose length is an FFT size.
    if (source.IsSpectrum() && op < moIFFT) error = FormatDot(Shell_.LangStr("FuncErr1"), OperatorName(op));
    else if (!source.IsSpectrum() && op == moIFFT)
        error = FormatDot(Shell_.LangStr("FuncErr2"), OperatorName(op), records.Caption(from));
    else if (op == moIFFT && !IsFftSize(source.Length()))
        error = FormatDot(Shell_.LangStr("FFTErr2"), records.Caption(from), std::to_string(source.Length()));
    // An error is shown once and evaluation fails; an empty text lets the unary operator run.
    if (!Report(function, error)) return false;
    return MathUnaryFunction(source, target, op);
}

bool TWaveformMath::EvaluateMathFunction(int source) {
    // Signal indices ssF1 onward map to functions 0 to 3.
    const int f = source - ssF1;
    TSignalRecords* records = Shell_.Records();
    if (f < 0 || f >= MathFunctionCount || !records) return false;
    TSignalObj& target = records->Record(source);
    // Counts every attempt, including failed ones.
    ++Evaluations_[static_cast<std::size_t>(f)];
    if (!Evaluate(f, target)) return false;
    // Success clears any error this function still shows.
    Withdraw(f);
    if (target.IsSpectrum()) target.UpdateMagnitudeMax();
    target.SetChangedFlags();
    // The zoom is limited only after the new result exists.
    if (Zoom) Zoom->LimitDerivedSignalZoom(source);
    return true;
}

}  // namespace vt
