/*
 * Implements the numeric edit handlers: reading command parameters with SI-prefix multipliers,
 * stepping values by coarse and fine step kinds, clamping and snapping values to limits and a
 * grid, formatting them for display and setup lines, and following trace and background colours.
 * TEditHandler holds the limits, step kinds, resolution and callbacks. TIntEditHandler and
 * TDoubleEditHandler store the value and implement SetValueCore, which clamps it, snaps it and
 * passes the change to RunSetStep along with an undo text and a setter. Commands flow
 * ExecuteCommand → ApplyParameter → SetValueCore, and switcher keys flow Step → StepValue →
 * SetValueCore. Each entry opens a TWhoScope naming the origin of the change.
 */
#include "core/EditHandlers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/InternalError.h"
#include "core/DotNumberText.h"
#include "core/Numeric.h"
#include "core/EngineeringText.h"
#include "core/StepSeries.h"
#include "core/CommandTree.h"

namespace vt {

namespace {
// Setup lines keep at least this many significant digits, so that a recall restores the value the
// grid allows and not only the digits the control shows.
constexpr int SaveDigits = 15;

// Case-insensitive prefix test through SameText; a text shorter than the prefix never matches.
bool StartsWithText(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

// The exponent letters belong here, so "1e3" is read as one number run rather than 1 with a unit.
bool IsNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// Example: " kHz" gives p = "kHz" and 1e3; " mEG" gives 1e6; "" gives 1; a unit with no prefix
// letter, such as "V", also gives 1.
double Multiplier(std::string_view rest) {
    // The first up to three non-blank characters after the number choose the multiplier.
    std::string p;
    for (char c : rest) {
        if (c == ' ') continue;
        p += c;
        if (p.size() == 3) break;
    }
    if (p.empty()) return 1;
    const unsigned char c0 = static_cast<unsigned char>(p[0]);
    // The micro sign (C2 B5), the Greek mu (CE BC), or the single Latin-1 byte of older setup files.
    const unsigned char c1 = p.size() > 1 ? static_cast<unsigned char>(p[1]) : 0;
    if (c0 == 0xB5 || (c0 == 0xC2 && c1 == 0xB5) || (c0 == 0xCE && c1 == 0xBC)) return 1e-6;
    switch (c0) {
        case 'F': case 'f': return 1e-15;
        case 'P': case 'p': return 1e-12;
        case 'N': case 'n': return 1e-9;
        case 'U': case 'u': return 1e-6;
        // M or m means milli unless exactly two more characters follow and they read "EG" in any
        // case, as in "MEG", which means mega.
        case 'M': case 'm': return (p.size() == 3 && SameText(p.substr(1), "EG")) ? 1e6 : 1e-3;
        case 'K': case 'k': return 1e3;
        case 'G': case 'g': return 1e9;
        case 'T': case 't': return 1e12;
        default: return 1;
    }
}

// Snaps a value to the coarse ladder of its kind; a zero grid step, or a kind without a rounding
// rule, leaves the value unchanged.
double SnapCoarse(int kind, double step, double v) {
    switch (kind) {
        case skGrid: return step != 0 ? RoundToMultiple(step, v) : v;
        case sk125: return CorrectNewVal1_2_5(v);
        case skPowerOf2: return RoundToPowerOf2(v);
        case skDbLadder: return RoundDbStep(v);
        default: return v;
    }
}

// The length of the number text a parameter starts with (after its blanks), or 0 when it starts with
// none.
std::size_t NumberLength(std::string_view text) {
    if (text.empty()) return 0;
    const char first = text.front();
    // The run may only start with a digit, sign or point, but later characters may include further
    // signs and exponent letters, e.g. "1e-3" has length 4.
    if (!((first >= '0' && first <= '9') || first == '+' || first == '-' || first == '.')) return 0;
    std::size_t n = 0;
    while (n < text.size() && IsNumberChar(text[n])) ++n;
    return n;
}

// Strips spaces only; tabs and other blanks stay.
std::string_view WithoutLeadingBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return text;
}
}  // namespace

bool HasDecimalComma(std::string_view text) {
    text = WithoutLeadingBlanks(text);
    const std::size_t n = NumberLength(text);
    // Example: "0,05" gives n = 1, then ',' followed by '0', so true; "5, 6" is false because a
    // space follows the comma.
    return n > 0 && n + 1 < text.size() && text[n] == ',' && text[n + 1] >= '0' && text[n + 1] <= '9';
}

bool ParseNumberWithMultiplier(std::string_view text, double& value) {
    text = WithoutLeadingBlanks(text);
    std::size_t n = NumberLength(text);
    // On any false return, value is left untouched.
    if (n == 0 || HasDecimalComma(text)) return false;
    // A lone trailing exponent letter belongs to the prefix/unit text, not to the number.
    std::string_view number = text.substr(0, n);
    if (!number.empty() && (number.back() == 'e' || number.back() == 'E')) {
        number.remove_suffix(1);
        // n shrinks too, so the dropped letter is handed to Multiplier as prefix text.
        --n;
    }
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);
    double v = 0;
    if (number.empty() || !TryStrToFloatDot(number, v)) return false;
    if (!std::isfinite(v)) return false;
    value = v * Multiplier(text.substr(n));
    // Checked again after scaling, because a finite number times a multiplier such as 1e12 can
    // overflow to infinity.
    return std::isfinite(value);
}

// ---------------------------------------------------------------------------------------------------
TEditHandler::TEditHandler(const TEditOptions& o, bool integer) : ColorSource_(o.ColorSource) {
    OnBeforeChange_ = o.BeforeChange;
    OnAfterChange_ = o.AfterChange;
    // Integer handlers always get resolution 1.
    ApplyConfig(o.Config, integer);
    // NaN limits also fail this test, since any comparison with NaN is false.
    if (!(Min_ <= Max_))
        VT_INTERNAL_ERROR(SpiderUnitName, "ERROR!  Minimum above Maximum");
}

TEditHandler::~TEditHandler() = default;

void TEditHandler::ApplyConfig(const TEditConfig& c, bool integer) {
    Min_ = c.Minimum;
    Default_ = c.Default;
    Max_ = c.Maximum;
    CoarseStep_ = c.CoarseStep;
    CoarseKind_ = c.CoarseKind;
    FineStep_ = c.FineStep;
    FineKind_ = c.FineKind;
    Snapped_ = CoarseKind_ == skSnapped125;
    // A zero configured resolution becomes 1e-15; a negative one is used by its magnitude.
    Resolution_ = integer ? 1.0 : (c.Resolution == 0 ? 1e-15 : std::fabs(c.Resolution));
    Units_ = c.Units;
    FormatMode_ = c.FormatMode;
    Digits_ = c.Digits;
    OnCorrect_ = c.OnCorrect;
    OnFormat_ = c.OnFormat;
}

void TEditHandler::Configure(const TEditConfig& config) {
    if (!(config.Minimum <= config.Maximum)) VT_INTERNAL_ERROR(SpiderUnitName, "ERROR!  Minimum above Maximum");
    ApplyConfig(config, IsInteger());
    if (!IsInteger()) {
        // Only Configure applies these two adjustments. Example: fine step 0.01 with resolution
        // 0.1 becomes resolution 0.005, so one fine step exceeds the half-grid change test in
        // TDoubleEditHandler::SetValueCore.
        if (FineStep_ > 0 && Resolution_ > FineStep_ / 2) Resolution_ = FineStep_ / 2;
        // A floor relative to the largest limit magnitude; limits of ±1e6 give a resolution of at
        // least 1e-6.
        const double floor = 1e-12 * std::max(std::fabs(Min_), std::fabs(Max_));
        if (Resolution_ < floor) Resolution_ = floor;
    }
    // Re-sets the current value so that it is clamped and snapped to the new limits and grid.
    SetValue(GetValueAsDouble());
    // Notified even when the value is unchanged, since units, digits or format may have changed.
    NotifySwitchers();
}

void TEditHandler::BindColors() {
    // Unbinding first keeps repeated calls from registering the follower twice.
    UnbindColors();
    IColorSettings* colors = Tree_ ? Tree_->ColorSettings() : nullptr;
    if (colors != nullptr && ColorSource_ != NoColorSource) {
        if (THandler* h = colors->TraceColorHandler(ColorSource_)) h->RegisterSwitcher(ColorFollower_);
        // The background handler is registered only when it differs from the trace handler, so one
        // handler never holds the follower twice.
        if (THandler* h = colors->BackgroundColorHandler(); h && h != colors->TraceColorHandler(ColorSource_))
            h->RegisterSwitcher(ColorFollower_);
    }
    UpdateMyColors();
}

void TEditHandler::UnbindColors() {
    const std::vector<THandler*> bound = ColorFollower_.BoundHandlers();
    for (THandler* h : bound) h->UnregisterSwitcher(ColorFollower_);
}

void TEditHandler::UpdateMyColors() {
    TColor text = clWhite;
    TColor back = clBlack;
    IColorSettings* colors = Tree_ ? Tree_->ColorSettings() : nullptr;
    // Source colours take precedence over highlighting; yellow on red shows only without a colour
    // source. The top byte of each colour is masked off.
    if (colors != nullptr && ColorSource_ != NoColorSource) {
        text = TColor(colors->TraceColor(ColorSource_).Value & 0x00FFFFFFu);
        back = TColor(colors->BackgroundColor().Value & 0x00FFFFFFu);
    } else if (Highlighted_) {
        text = clYellow;
        back = clRed;
    }
    // Switchers are notified only when a colour actually changes.
    if (text == TextColor_ && back == BackColor_) return;
    TextColor_ = text;
    BackColor_ = back;
    NotifySwitchers();
}

void TEditHandler::SetColorSource(int source) {
    ColorSource_ = source;
    BindColors();
}

void TEditHandler::SetHighlighted(bool on) {
    Highlighted_ = on;
    UpdateMyColors();
}

void TEditHandler::SetUnits(std::string units) {
    Units_ = std::move(units);
    NotifySwitchers();
}

void TEditHandler::SetOnFormat(TFormatCallback cb) {
    OnFormat_ = std::move(cb);
    NotifySwitchers();
}

// Unlike SetUnits, this neither notifies nor re-snaps the current value.
void TEditHandler::SetCoarseStepKind(int kind) {
    CoarseKind_ = kind;
    Snapped_ = kind == skSnapped125;
}

void TEditHandler::SetMaxValue(double value) {
    Max_ = value;
    // Crossing limits are resolved by moving the other limit; the value is re-set only when it
    // falls outside, so an in-range value keeps its exact value.
    if (Min_ > Max_) Min_ = Max_;
    const double v = GetValueAsDouble();
    if (v > Max_ || v < Min_) SetValue(v);
}

void TEditHandler::SetMinValue(double value) {
    Min_ = value;
    if (Max_ < Min_) Max_ = Min_;
    const double v = GetValueAsDouble();
    if (v > Max_ || v < Min_) SetValue(v);
}

std::string TEditHandler::FormatValue(bool internal) const {
    const double v = GetValueAsDouble();
    if (!internal) return FormatShown(v);
    // Setup lines use at least SaveDigits digits and put units in parentheses, e.g. a number
    // followed by "(V)".
    std::string s = FloatToEngStr(FormatMode_, std::max(Digits_, SaveDigits), IsInteger(), true, v);
    if (!Units_.empty()) {
        s += '(';
        s += Units_;
        s += ')';
    }
    return s;
}

std::string TEditHandler::FormatShown(double value) const {
    // A format callback replaces the default text entirely, units included.
    if (OnFormat_) return OnFormat_(const_cast<TEditHandler&>(*this), value);
    return FloatToEngStr(FormatMode_, Digits_, IsInteger(), false, value) + Units_;
}

void TEditHandler::ExecuteCommand(std::string_view parameter, bool isQuery, std::string& reply, bool internal) {
    // Remote commands and internal command lists are distinguished for the duration of the call;
    // only remote parameters are passed through OnCorrect_.
    TWhoScope who(*this, internal ? wcvCommandList : wcvRemote);
    // A query that carries a parameter applies it first, then replies.
    if (!ApplyParameter(parameter, internal)) {
        // Any earlier reply text is replaced.
        reply = "ERROR";
        return;
    }
    if (!isQuery) return;
    if (QueryBlank(internal)) reply += ' ';
    reply += FormatValue(internal);
}

bool TEditHandler::ApplyParameter(std::string_view parameter, bool internal) {
    std::string_view p = parameter;
    while (!p.empty() && p.front() == ' ') p.remove_prefix(1);
    while (!p.empty() && p.back() == ' ') p.remove_suffix(1);
    // A query with no parameter changes nothing.
    if (p.empty()) return true;
    if (SameText(p, "MIN")) {
        SetValueCore(Min_);
        return true;
    }
    if (SameText(p, "MID")) {
        // The default is clamped into the limits, so a default outside them still yields a valid
        // value.
        SetValueCore(std::clamp(Default_, Min_, std::max(Min_, Max_)));
        return true;
    }
    if (SameText(p, "MAX")) {
        SetValueCore(Max_);
        return true;
    }
    // Accepted, but changes no value here.
    if (StartsWithText(p, "UP") || StartsWithText(p, "DOWN") || StartsWithText(p, "STEPCOARSE") ||
        StartsWithText(p, "STEPFINE"))
        return true;
    // Read up to its comma, "0,05" would be 0 with an unknown unit: a number the setting cannot read.
    if (HasDecimalComma(p)) return false;
    double v = 0;
    // Text that is not a number leaves the value and still succeeds; only a decimal comma fails.
    if (!ParseNumberWithMultiplier(p, v)) return true;
    if (!internal && OnCorrect_) v = OnCorrect_(*this, v);
    SetValueCore(v);
    return true;
}

bool TEditHandler::SetValueFromSwitcher(double value) {
    TWhoScope who(*this, wcvSwitcher);
    double v = OnCorrect_ ? OnCorrect_(*this, value) : value;
    // Coarse snapping applies only when the handler has no fine step kind.
    if (FineKind_ == skNone) v = SnapCoarse(CoarseKind_, CoarseStep_, v);
    return SetValueCore(v);
}

bool TEditHandler::SetSpecialValue(int which) {
    TWhoScope who(*this, wcvSwitcher);
    switch (which) {
        case 0: return SetValueCore(Min_);
        case 1: return SetValueCore(std::clamp(Default_, Min_, std::max(Min_, Max_)));
        case 2: return SetValueCore(Max_);
        // Any other index changes nothing and returns false.
        default: return false;
    }
}

double TEditHandler::StepValue(double v, bool fine, bool up) {
    int kind = fine ? FineKind_ : CoarseKind_;
    double s = fine ? FineStep_ : CoarseStep_;
    const double f = FineStep_;
    const double r = Resolution_;
    // Near the bottom of a snapped 1-2-5 ladder, coarse steps fall back to the linear or grid fine
    // step. Example: with fine step 0.1, values below about 0.05 move by 0.1 instead of doubling
    // or halving.
    if (!fine && kind == skSnapped125 && (FineKind_ == skGrid || FineKind_ == skLinear) && v < f / 2 + r) {
        kind = skGrid;
        s = f;
    }
    double q = v;
    switch (kind) {
        case skGrid:
            if (s == 0) return v;
            q = RoundToMultiple(s, v);
            if (up) {
                // If rounding already moved at least r in the requested direction, that rounded
                // value is the step; otherwise one grid step is added. Snapped handlers always add
                // the step.
                if (q < v + r || Snapped_) q += s;
            } else {
                if (q > v - r || Snapped_) q -= s;
            }
            return q;
        case skLinear: return up ? v + s : v - s;
        case skProportional: {
            const double edge = up ? v + r : v - r;
            // The step is the 1-2-5 value of s·|v|, halved when that exceeds s times the edge, and
            // never below 2r.
            double p = CorrectNewVal1_2_5(s * std::fabs(v));
            if (edge * s < p) p = CorrectNewVal1_2_5(p / 2);
            if (p < r) p = 2 * r;
            q = RoundToMultiple(p, v);
            if (up) {
                if (q < v + r) q += p;
            } else {
                if (q > v - r) q -= p;
            }
            return q;
        }
        case sk125:
            q = CorrectNewVal1_2_5(v);
            if (up) {
                // Moves to the next 1-2-5 value unless rounding already went more than 0.5% in the
                // requested direction.
                if (q / v < 1.0050000001) q = CorrectNewVal1_2_5(2 * q);
            } else {
                if (q / v > 0.995) q = CorrectNewVal1_2_5(q / 2);
            }
            return q;
        case skPowerOf2:
            if (up) {
                // Below about one fine step, values move linearly by f, so values near zero can
                // step. Example: f = 1, v = 0.5, up gives 1.5.
                if (v < 0.99 * f) return v + f;
                q = RoundToPowerOf2(v);
                if (q < v + r) q = RoundToPowerOf2(2 * q);
            } else {
                if (v < 1.01 * f) return v - f;
                q = RoundToPowerOf2(v);
                if (q > v - r) q = RoundToPowerOf2(q / 2);
            }
            return q;
        case skDouble: return up ? 2 * v : v / 2;
        case skDbLadder:
            q = RoundDbStep(v);
            if (up) {
                // Moves 5 along the ladder and re-rounds, unless rounding alone already moved by r
                // or more.
                if (q < v + r) q = RoundDbStep(q + 5);
            } else {
                if (q > v - r) q = RoundDbStep(q - 5);
            }
            return q;
        case skSnapped125:
            if (f == 0) return v;
            // Example: f = 0.1, v = 0.5 up: CorrectNewVal1_2_5(1.0) = 1, divided by 0.1 is 10, so
            // the result is 1.0. Stepping down never goes below r.
            if (up) return f * static_cast<double>(RoundHalfEven(CorrectNewVal1_2_5(2 * v) / f));
            return std::max(f * static_cast<double>(RoundHalfEven(CorrectNewVal1_2_5(v / 2) / f)), r);
        default: return v;
    }
}

void TEditHandler::Step(int action) {
    // Any out-of-range action ends a key run.
    if (action >= saEndOfRun || action < 0) {
        Run_ = false;
        return;
    }
    int a = action;
    if (a == saRepeat) {
        // A repeat before any first action does nothing.
        if (LastAction_ < 0) return;
        a = LastAction_;
    } else {
        LastAction_ = a;
    }
    // Relies on every fine action code being at least saFineUp.
    const bool fine = a >= saFineUp;
    const bool up = a == saCoarseUp || a == saFineUp;
    TWhoScope who(*this, wcvSwitcher);
    FineFlag_ = fine;
    const double v = GetValueAsDouble();
    double q = v;
    // A step callback that returns true takes over the step entirely, and no value is set here.
    if (!(OnStep_ && OnStep_(*this, v, fine, up))) {
        q = StepValue(v, fine, up);
        // Direction_ is 1 for up and 2 for down only while SetValueCore runs; TResetOnExit
        // restores 0 afterwards.
        TResetOnExit<int> direction(Direction_, 0);
        Direction_ = up ? 1 : 2;
        SetValueCore(q);
    }
    // A held key records one undo step: the repeats that follow record nothing.
    Run_ = true;
}

// ---------------------------------------------------------------------------------------------------
namespace {
// The grid point nearest a value clamped to a limit that is off the grid may lie beyond that limit:
// take the neighbour inside, or the fallback when no grid point lies between the limits. The slack
// keeps limits on the grid (0.3 against 3 * 0.1) where they are.
double KeepInsideLimits(double snapped, double grid, double fallback, double lo, double hi) {
    // Example: grid 0.1 gives slack 1e-7, so 0.30000000000000004 against a limit of 0.3 stays
    // where it is.
    const double slack = grid * 1e-6;
    if (snapped > hi + slack)
        snapped -= grid;
    else if (snapped < lo - slack)
        snapped += grid;
    return (snapped > hi + slack || snapped < lo - slack) ? fallback : snapped;
}

// Rounds half-even and saturates: 2.5 gives 2, and 3e9 gives 2147483647.
std::int32_t ToInt32(double v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        RoundHalfEven(v), std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}
}  // namespace

// The initial value is only rounded and saturated here, not clamped to the limits.
TIntEditHandler::TIntEditHandler(const TEditOptions& o) : TEditHandler(o, true), Value_(ToInt32(o.Initial)) {}

bool TIntEditHandler::SetValue(double value) {
    TWhoScope who(*this, wcvProgram);
    return SetValueCore(value);
}

bool TIntEditHandler::SetValueCore(double value) {
    if (std::isnan(value)) return false;
    // Using max(Min, Max) keeps std::clamp valid if the limits ever cross.
    const double hi = std::max(MinValue(), MaxValue());
    const double c = std::clamp(value, MinValue(), hi);
    const double whole = static_cast<double>(RoundHalfEven(c));
    const std::int32_t nv = ToInt32(KeepInsideLimits(whole, 1.0, whole, MinValue(), hi));
    const std::int32_t old = Value_;
    // RunSetStep receives the change flag, the undo flag, the old value as text and the setter for
    // the new value.
    return RunSetStep(
        nv != old, RecordUndo(), [&] { return std::to_string(old); }, [&] { Value_ = nv; });
}

TDoubleEditHandler::TDoubleEditHandler(const TEditOptions& o) : TEditHandler(o, false), Value_(o.Initial) {}

bool TDoubleEditHandler::SetValue(double value) {
    TWhoScope who(*this, wcvProgram);
    return SetValueCore(value);
}

bool TDoubleEditHandler::SetValueCore(double value) {
    if (std::isnan(value)) return false;
    const double hi = std::max(MinValue(), MaxValue());
    const double c = std::clamp(value, MinValue(), hi);
    double v = c;
    // Snapped handlers snap to the fine step; all others snap to the resolution.
    const double grid = (Snapped() && FineStep() > 0) ? FineStep() : Resolution();
    // Values whose quotient exceeds the 32-bit range are left unrounded.
    if (grid > 0 && std::fabs(v / grid) < 2147483647.0)
        v = KeepInsideLimits(grid * static_cast<double>(RoundHalfEven(v / grid)), grid, c, MinValue(), hi);
    const double old = Value_;
    // Differences within half a grid step count as no change. Example: resolution 0.001, with
    // 1.0002 against 1.0, records nothing.
    const bool changed = std::fabs(v - old) > grid / 2;
    return RunSetStep(
        changed, RecordUndo(), [&] { return FloatToStrDot(old); }, [&] { Value_ = v; });
}

}  // namespace vt
