/*
 * Builds one set of zoom controls for each derived source from ZoomSourceFirst to ZoomSourceLast,
 * keeps them consistent, and keeps a selector naming which set the zoom menu shows. FillRows hooks
 * handler creation and refresh into the shell's rows and installs the scale-change callback, which
 * the destructor clears. The edit handlers store values that do not depend on the record's scale.
 * Their format and correct callbacks convert to and from record units, looking up the source's
 * current record on each call. After-change callbacks find their source with SourceOfHandler and
 * run the enabling chain, which ends by refreshing the open zoom menu; the free functions size the
 * zoom window from record length and horizontal scale.
 */
#include "acq/ZoomViews.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "acq/DerivedSettingKeys.h"
#include "acq/SignalSources.h"
#include "core/CommandTree.h"
#include "core/EngineeringText.h"
#include "core/InternalError.h"
#include "core/Numeric.h"
#include "core/Shell.h"
#include "core/WindowBindings.h"
#include "link/InstrumentLink.h"

namespace vt {

namespace {

constexpr const char* UnitName = "ZoomViews";
// Passed as the format mode both to FloatToEngStr in Eng and to every edit config built by Real.
constexpr int ExponentMode = 3;
constexpr int Digits = 4;
constexpr double Resolution = 1e-13;
// Item indices in the ComplexScale list "Magnitude,Phase,Real,Imaginary"; Real and Imaginary (2
// and 3) have no constant and fall into the linear case everywhere below.
constexpr int ComplexPhase = 1;
constexpr int ComplexMagnitude = 0;
// Item index of "Logaritm" in the VScaleType list.
constexpr int VScaleLogarithmic = 1;
// Bit of the Suppress mask that SuppressionChanged tests: while it is clear, SupprLevel stays
// disabled.
constexpr std::uint32_t SuppressPhaseBit = 2;

// Slot of a zoom source in Handlers_; only valid once IsZoomSource holds, which Handlers checks
// and the registration loop guarantees by its bounds.
int Index(int source) { return source - ZoomSourceFirst; }
bool IsZoomSource(int source) { return source >= ZoomSourceFirst && source <= ZoomSourceLast; }
// The fraction of the record that S1 and S2 may show at most.

std::string Eng(double value) { return FloatToEngStr(ExponentMode, Digits, false, false, value); }

// Builds a real-valued edit config with the shared resolution, format mode and digit count;
// callers add units or format and correct callbacks afterwards. Each kind argument comes before
// its step value, the reverse of the field order.
TEditConfig Real(double minimum, double def, double maximum, int coarseKind, double coarse, int fineKind, double fine) {
    return {.Minimum = minimum, .Default = def, .Maximum = maximum, .CoarseStep = coarse, .CoarseKind = coarseKind,
            .FineStep = fine, .FineKind = fineKind, .Resolution = Resolution, .FormatMode = ExponentMode,
            .Digits = Digits};
}

}  // namespace

int ZoomFactor(int n, double horScale) {
    int z = horScale > 0 ? static_cast<int>(RoundHalfEven(1 / horScale)) : 1;
    // Scales above 1 make 1/horScale small: 2 gives 0.5, which rounds half to even down to 0, so
    // the factor is held at 1.
    if (z < 1) z = 1;
    if (n / z < 8) z = n / 8;
    // A record of fewer than 8 points would give 0 and divide by it: all of it stays in view.
    return std::max(z, 1);
}

// A negative length counts as 0. Example: n = 1000 and horScale 0.25 give 1000/4 = 250 points.
int ZoomedPointCount(int n, double horScale) { return std::max(n, 0) / ZoomFactor(n, horScale); }

// Screen columns of the zoom window: points scaled by 500/512 with rounding, plus one. Example:
// 250 points give (125000 + 256)/512 = 244, plus 1 = 245; no record (n = 0) still gives 1.
int ZoomWindowColumns(int n, double horScale) { return (ZoomedPointCount(n, horScale) * 500 + 256) / 512 + 1; }

// ------------------------------------------------------------------------------------------ rows

TZoomViews::~TZoomViews() {
    // The shell callback captures this (see FillRows); clearing it stops the shell calling into
    // the object after it is destroyed.
    if (Shell_.RefreshZoomOnScaleChange) Shell_.RefreshZoomOnScaleChange = nullptr;
}

// Creation runs in the shell's CreateZoomHandlers registration row and the full refresh in its
// ApplyZoomToAllSources row; all three lambdas capture this, so the object has to outlive the
// shell's use of them.
void TZoomViews::FillRows(TShell& shell) {
    shell.Registration.Add(TRegistrationRow::CreateZoomHandlers,
                           [this](TShell& s) { CreateZoomHandlers(*s.CommandTree()); });
    shell.Refresh.Add(TRefreshRow::ApplyZoomToAllSources, [this](TShell&) { RefreshZoomHandlers(); });
    // Called by the shell when record scales change, to re-announce the chosen source's value
    // handlers.
    shell.RefreshZoomOnScaleChange = [this] { RefreshZoomControlsOnScaleChange(); };
}

// ------------------------------------------------------------------------------------- questions

TSignalObj* TZoomViews::Record(int source) const {
    // With no record store, every source reads as having no record.
    TSignalRecords* records = Shell_.Records();
    return records ? records->FindRecord(source) : nullptr;
}

// True only for a source whose record exists and is a spectrum. This gates ComplexScale, Suppress,
// VScaleType and the phase controls, and halves the position range.
bool TZoomViews::Complex(int source) const {
    const TSignalObj* r = Record(source);
    return r && r->IsSpectrum();
}

bool TZoomViews::SourceOn(int source) const {
    const TSignalRecords* records = Shell_.Records();
    return records && records->SignalsOn().IsOn(source);
}

// Vertical display compression: vertical formats multiply by it and corrections divide by it, so
// stored values stay the same when compression changes.
double TZoomViews::Compression() const { return Shell_.Display().VerticalCompression(); }

// Before registration, or when the selector names a source outside the zoom range, this falls back
// to ZoomSourceFirst, so Handlers never faults on its result.
int TZoomViews::ChosenSource() const {
    const int s = ZoomSource_ ? ZoomSource_->GetSource() : ZoomSourceFirst;
    return IsZoomSource(s) ? s : ZoomSourceFirst;
}

const TZoomViews::TZoomHandlers& TZoomViews::Handlers(int source) const {
    // Every access to Handlers_ goes through this check except the registration loop, whose bounds
    // already keep it in range.
    if (!IsZoomSource(source)) VT_INTERNAL_ERROR(UnitName, "Not a derived source");
    return Handlers_[static_cast<std::size_t>(Index(source))];
}

// The after-change lambdas capture only this, so they recover their source here. Each zoom
// source's twelve handler pointers are compared in turn with the handler's address, and a handler
// from elsewhere is an internal error.
int TZoomViews::SourceOfHandler(const THandler& h) const {
    for (int s = ZoomSourceFirst; s <= ZoomSourceLast; ++s) {
        const TZoomHandlers& z = Handlers(s);
        const THandler* all[] = {z.ComplexScale, z.Suppress, z.SupprLevel, z.VScaleType, z.VertScale, z.VertDBScale,
                                 z.Offset, z.OffsInDB, z.OffsPhase, z.PhaseScale, z.HorScale, z.HorPosition};
        if (std::find(std::begin(all), std::end(all), &h) != std::end(all)) return s;
    }
    VT_INTERNAL_ERROR(UnitName, "UNKNOWN Handler");
}

// View code for the source: 2 for the phase view of a spectrum, 1 for a logarithmic magnitude
// view, and 0 for anything else, including non-spectra and the Real and Imaginary views.
int TZoomViews::VerticalView(int source) const {
    const TZoomHandlers& z = Handlers(source);
    if (!Complex(source)) return 0;
    if (z.ComplexScale->GetItemIndex() == ComplexPhase) return 2;
    return z.ComplexScale->GetItemIndex() == ComplexMagnitude && z.VScaleType->GetItemIndex() == VScaleLogarithmic ? 1 : 0;
}

// ----------------------------------------------------------------------------------- registration

void TZoomViews::CreateZoomHandlers(TCommandTree& tree) {
    TSpider& root = tree.Root();
    constexpr std::uint32_t NotDerived = 0xFu | (0x1Fu << 14);
    // ZoomSource_ being non-null is what RefreshZoomHandlers, CopyZoomSettings,
    // LimitDerivedSignalZoom and RefreshZoomControlsOnScaleChange test to know that registration
    // has run. Changing the selection refreshes only the newly chosen source.
    ZoomSource_ = &root.AddSignalSourceHandler(
        DerivedMenuKeys().ZoomSource, {.Items = "Ch1,Ch1B2,Ch2,Ch2B2,F1,F2,F3,F4,M1,M2,M3,M4,S1,S2,XY,DB,Hist,Const,None",
                                       .ExcludedMask = NotDerived,
                                       .AfterChange = [this](THandler&) { ZoomSourceUpdate(ChosenSource()); }});
    // Fetched once and copied into the format lambdas, so the per-division suffix is fixed at
    // registration.
    const std::string byDiv = Shell_.LangStr("ByDiv");
    for (int s = ZoomSourceFirst; s <= ZoomSourceLast; ++s) {
        const TViewKeys& keys = ViewKeys(s);
        TZoomHandlers& z = Handlers_[static_cast<std::size_t>(Index(s))];
        // Sets the format and correct callbacks on a copy of the config and adds a double edit
        // whose colour follows source s. It captures by reference but is only called within this
        // iteration.
        const auto edit = [&](const TRealKey& key, TEditConfig config, TFormatCallback format, TCorrectCallback correct,
                              THandlerCallback after = {}) {
            config.OnFormat = std::move(format);
            config.OnCorrect = std::move(correct);
            return &root.AddDoubleEditHandler(key, {.Config = std::move(config), .ColorSource = s, .AfterChange = std::move(after)});
        };
        // Looks the record up on every call, so formats and corrections follow whichever record
        // source s holds at that moment.
        const auto record = [this, s]() -> const TSignalObj* { return Record(s); };
        // Changing the view breaks off acquisition when an instrument link exists, then re-runs
        // the enabling for the handler's own source.
        z.ComplexScale = &root.AddRadioHandler(keys.ComplexScale, {.Items = "Magnitude,Phase,Real,Imaginary",
                                                                      .AfterChange = [this](THandler& h) {
                                                                          const int source = SourceOfHandler(h);
                                                                          if (TInstrumentLink* l = Shell_.Link())
                                                                              l->BreakAcquisition(false);
                                                                          Enabling(source);
                                                                      }});
        z.Suppress = &root.AddCheckHandler(keys.Suppress, {.Items = "DC,Phase", .AfterChange = [this](THandler& h) {
                                                                   SuppressionChanged(SourceOfHandler(h));
                                                               }});
        // Suppression level from -120 to -10 dB, default -50. It has no callbacks of its own, and
        // its enabled state is set only by SuppressionChanged.
        TEditConfig level = Real(-120, -50, -10, skDbLadder, 1, skGrid, 1);
        level.Units = "dB";
        z.SupprLevel = &root.AddDoubleEditHandler(keys.SupprLevel, {.Config = level, .ColorSource = s});
        // A scale type change only re-runs the vertical enabling for its source.
        z.VScaleType = &root.AddRadioHandler(keys.VScaleType, {.Items = "Linear,Logaritm", .AfterChange = [this](THandler& h) {
                                                                       VerticalEnabling(SourceOfHandler(h));
                                                                   }});
        // The stored value is a factor on the record's vertical scale. Example: stored 2 with
        // compression 1 and record scale 0.5 shows 1 in the record's unit per division, and typing
        // 1 stores 1/(1 × 0.5) = 2. With no record the factor is 1 and no unit is shown.
        z.VertScale = edit(
            keys.VertScale, Real(1e-6, 1, 1e6, sk125, 1, skNone, 0),
            [this, record, byDiv](TEditHandler&, double v) {
                const TSignalObj* r = record();
                return Eng(v * Compression() * (r ? r->VertScale() : 1)) + (r ? r->GetVertUnit() : "") + byDiv;
            },
            [this, record](TEditHandler& h, double v) {
                const double k = Compression() * (record() ? record()->VertScale() : 1);
                // A zero factor would divide by zero, so the current value is kept instead.
                return k != 0 ? v / k : h.GetValueAsDouble();
            });
        // Decibel scale from 1 to 120, default 20, scaled only by compression because it carries
        // no record factor.
        z.VertDBScale = edit(
            keys.VertDBScale, Real(1, 20, 120, skDbLadder, 1, skGrid, 1),
            [this, record, byDiv](TEditHandler&, double v) {
                return Eng(v * Compression()) + (record() ? record()->GetVertUnit() : "") + byDiv;
            },
            [this](TEditHandler&, double v) { return v / Compression(); });
        // The stored value is an offset in record-scale steps, shown as the record's offset minus
        // it. Example: record offset 0.1, scale 0.5 and stored 2 show 0.1 − 1 = −0.9, and typing
        // −0.9 stores −(−0.9 − 0.1)/0.5 = 2. Without a record the negated value is shown.
        z.Offset = edit(
            keys.Offset, Real(-10, 0, 10, skGrid, 0.25, skGrid, 0.03125),
            [record](TEditHandler&, double v) {
                const TSignalObj* r = record();
                return r ? Eng(r->VertOffset() - v * r->VertScale()) + r->GetVertUnit() : Eng(-v);
            },
            [record](TEditHandler& h, double v) {
                // A record without a scale (a file may hold one) cannot place the value: it stays.
                const TSignalObj* r = record();
                if (!r || r->VertScale() == 0) return h.GetValueAsDouble();
                return -(v - r->VertOffset()) / r->VertScale();
            });
        // Shown and typed values are negated, so typing 10 stores −10 and shows 10 again.
        z.OffsInDB = edit(
            keys.OffsInDB, Real(-200, 0, 200, skDbLadder, 1, skGrid, 1),
            [record](TEditHandler&, double v) { return Eng(-v) + (record() ? record()->GetVertUnit() : ""); },
            [](TEditHandler&, double v) { return -v; });
        // Phase offset from −360 to 360 with the same negation, coarse steps of 22.5 and fine
        // steps of 0.5.
        z.OffsPhase = edit(
            keys.OffsPhase, Real(-360, 0, 360, skGrid, 22.5, skGrid, 0.5),
            [](TEditHandler&, double v) { return Eng(-v) + "\xC2\xB0"; }, [](TEditHandler&, double v) { return -v; });
        // Each stored unit is 45 degrees per division times compression. Example: stored 1 at
        // compression 1 shows 45 per division; typing 90 stores 90/45 = 2, which is the maximum.
        z.PhaseScale = edit(
            keys.PhaseScale, Real(0.1, 1, 2, sk125, 1, skGrid, 0.1),
            [this, byDiv](TEditHandler&, double v) { return Eng(v * Compression() * 45) + "\xC2\xB0" + byDiv; },
            [this](TEditHandler&, double v) { return v / (Compression() * 45); });
        // The key's start value is both default and initial maximum; ZoomSourceUpdate later lowers
        // the maximum to 0.5 for spectra or 1.0 otherwise.
        const double largest = keys.HorScale.Start;
        // Shown as the stored factor times the record's time per division. Changing it re-limits
        // the position, since the window width depends on it.
        z.HorScale = edit(
            keys.HorScale, Real(SmallestHorScale, largest, largest, skPowerOf2, 1, skNone, 0),
            [record, byDiv](TEditHandler&, double v) {
                const TSignalObj* r = record();
                return r ? Eng(v * r->TimePerDivision()) + r->HorUnit() + byDiv : Eng(v);
            },
            [record](TEditHandler& h, double v) {
                const TSignalObj* r = record();
                if (!r || r->TimePerDivision() == 0) return h.GetValueAsDouble();
                return v / r->TimePerDivision();
            },
            [this](THandler& h) { PositionLimits(SourceOfHandler(h)); });
        // The position is a whole sample index; its limits stay 0 until PositionLimits sets them
        // at the end of this iteration.
        TEditConfig position = {.Minimum = 0, .Default = 0, .Maximum = 0, .CoarseStep = 1, .CoarseKind = skGrid,
                                .FineStep = 1, .FineKind = skGrid, .Resolution = 1, .FormatMode = ExponentMode,
                                .Digits = Digits};
        // Shown as index times sample interval. Example: index 200 with a 1e-6 interval shows 2e-4
        // in the record's horizontal unit, and typing 2e-4 stores 200; a zero interval keeps the
        // current index.
        position.OnFormat = [record](TEditHandler&, double v) {
            const TSignalObj* r = record();
            return r ? Eng(v * r->SampleInterval()) + r->HorUnit() : Eng(v);
        };
        position.OnCorrect = [record](TEditHandler& h, double v) {
            const TSignalObj* r = record();
            if (!r || r->SampleInterval() == 0) return h.GetValueAsDouble();
            return v / r->SampleInterval();
        };
        z.HorPosition = &root.AddIntEditHandler(keys.HorPosition, {.Config = position, .ColorSource = s});
        // Must follow the creation of both HorScale and HorPosition, since it reads the one and
        // writes the other.
        PositionLimits(s);
    }
}

// ------------------------------------------------------------------------------- change reactions

void TZoomViews::ZoomSourceUpdate(int source) {
    // Runs when the selector changes and for every source on a full refresh; a non-spectrum gets
    // ComplexScale disabled and a horizontal scale maximum of 1.0.
    const TZoomHandlers& z = Handlers(source);
    const bool complex = Complex(source);
    z.ComplexScale->SetDisabled(!complex);
    Enabling(source);
    z.HorScale->SetMaxValue(complex ? 0.5 : 1.0);
    Enabling(source);
}

// A source counts as a spectrum here only when it is switched on and its record is a spectrum.
// SuppressionChanged and VerticalEnabling run inside, so their dependent controls follow, and
// colour sources are reset. The phase offset and phase scale are enabled only for a spectrum in
// the phase view.
void TZoomViews::Enabling(int source) {
    const TZoomHandlers& z = Handlers(source);
    const bool spectrum = SourceOn(source) && Complex(source);
    const int cs = z.ComplexScale->GetItemIndex();
    z.Suppress->SetDisabled(!spectrum);
    SuppressionChanged(source);
    z.VScaleType->SetDisabled(!(spectrum && cs == ComplexMagnitude));
    VerticalEnabling(source);
    for (TDoubleEditHandler* h : {z.VertScale, z.Offset, z.HorScale}) h->SetColorSource(source);
    z.HorPosition->SetColorSource(source);
    z.OffsPhase->SetDisabled(!(spectrum && cs == ComplexPhase));
    z.PhaseScale->SetDisabled(!(spectrum && cs == ComplexPhase));
    RefreshOpenMenu();
}

// Either the linear pair (VertScale, Offset) or the dB pair (VertDBScale, OffsInDB) is enabled,
// never both. Example: a spectrum in magnitude view with logarithmic scale enables the dB pair,
// while the phase view or a switched-off source disables all four.
void TZoomViews::VerticalEnabling(int source) {
    const TZoomHandlers& z = Handlers(source);
    const bool complex = Complex(source);
    const int cs = z.ComplexScale->GetItemIndex();
    const bool shown = SourceOn(source) && !(complex && cs == ComplexPhase);
    // A record that is no spectrum always shows linearly, whatever its scale type was left at.
    const bool log = complex && cs == ComplexMagnitude && z.VScaleType->GetItemIndex() == VScaleLogarithmic;
    z.VertDBScale->SetDisabled(!(shown && log));
    z.OffsInDB->SetDisabled(!(shown && log));
    z.VertScale->SetDisabled(!(shown && !log));
    z.Offset->SetDisabled(!(shown && !log));
    RefreshOpenMenu();
}

void TZoomViews::SuppressionChanged(int source) {
    const TZoomHandlers& z = Handlers(source);
    // SupprLevel follows Suppress: it is disabled whenever Suppress itself is disabled or the
    // phase bit is clear.
    z.SupprLevel->SetDisabled(z.Suppress->IsDisabled() || (z.Suppress->GetMask() & SuppressPhaseBit) == 0);
    // The display's layer for this source is released after every suppression change.
    Shell_.Display().FreeSignalLayer(source);
}

// The highest position leaves a full window inside the record, or inside its lower half for a
// spectrum. The default is the middle and the coarse step about a twentieth of the window.
// Example: n = 1000 and horScale 0.25 give window 245, maximum 755, default 377 and step (245 +
// 9)/20 = 12; as a spectrum the maximum is 500 − 245 = 255.
void TZoomViews::PositionLimits(int source) {
    const TZoomHandlers& z = Handlers(source);
    const TSignalObj* r = Record(source);
    // No record means n = 0, a window of 1 and a position pinned to 0.
    const int n = r ? r->Length() : 0;
    const int w = vt::ZoomWindowColumns(n, z.HorScale->GetValue());
    // Short records have a window wider than themselves: the position never goes below 0.
    const int maximum = Complex(source) ? std::max(n / 2 - w, 0) : std::max(n - w, 0);
    z.HorPosition->SetMinValue(0);
    z.HorPosition->SetMaxValue(maximum);
    z.HorPosition->SetDefaultValue(maximum / 2);
    z.HorPosition->SetCoarseStep(std::max((w + 9) / 20, 1));
}

void TZoomViews::RefreshOpenMenu() {
    // Acts only when window bindings exist; otherwise nothing is refreshed.
    if (TWindowBindings* w = Shell_.WindowBindings()) w->RefreshSideMenu(mkZoom);
}

// ---------------------------------------------------------------------------------- operations

void TZoomViews::RefreshZoomHandlers() {
    // Does nothing before CreateZoomHandlers has run.
    if (!ZoomSource_) return;
    for (int s = ZoomSourceFirst; s <= ZoomSourceLast; ++s) {
        ZoomSourceUpdate(s);
        PositionLimits(s);
    }
}

// Ignored before registration or for a non-zoom target. A non-zoom source resets the target's
// vertical scale, offset, horizontal scale and position to their starting values, and leaves its
// view, suppression and dB settings as they are.
void TZoomViews::CopyZoomSettings(int target, int source) {
    if (!ZoomSource_ || !IsZoomSource(target)) return;
    const TZoomHandlers& to = Handlers(target);
    if (!IsZoomSource(source)) {
        to.VertScale->SetValue(1);
        to.Offset->SetValue(0);
        // The maximum is raised to 1 before the value is set, so that 1 lies within it.
        to.HorScale->SetMaxValue(1);
        to.HorScale->SetValue(1);
        to.HorPosition->SetValue(0);
        return;
    }
    const TZoomHandlers& from = Handlers(source);
    to.ComplexScale->SetItemIndex(from.ComplexScale->GetItemIndex());
    to.Suppress->SetMask(from.Suppress->GetMask());
    to.SupprLevel->SetValue(from.SupprLevel->GetValue());
    to.VScaleType->SetItemIndex(from.VScaleType->GetItemIndex());
    // The seven double edits are copied through member pointers. HorPosition is an int edit of
    // another type and is copied after HorScale. The target's HorScale maximum is not copied.
    for (auto member : {&TZoomHandlers::VertScale, &TZoomHandlers::VertDBScale, &TZoomHandlers::Offset,
                        &TZoomHandlers::OffsInDB, &TZoomHandlers::OffsPhase, &TZoomHandlers::PhaseScale,
                        &TZoomHandlers::HorScale})
        (to.*member)->SetValue((from.*member)->GetValue());
    to.HorPosition->SetValue(from.HorPosition->GetValue());
}

// Per-source forms of the free functions, using the record's length (0 with no record) and the
// source's current horizontal scale.
int TZoomViews::ZoomWindowColumns(int source) const {
    const TSignalObj* r = Record(source);
    return vt::ZoomWindowColumns(r ? r->Length() : 0, Handlers(source).HorScale->GetValue());
}

int TZoomViews::ZoomedPointCount(int source) const {
    const TSignalObj* r = Record(source);
    return vt::ZoomedPointCount(r ? r->Length() : 0, Handlers(source).HorScale->GetValue());
}

// Applies only to spectra of a zoom source after registration: the horizontal scale is capped at
// 0.5, and the position so that the zoomed points end within the lower half.
void TZoomViews::LimitDerivedSignalZoom(int source) {
    if (!ZoomSource_ || !IsZoomSource(source) || !Complex(source)) return;
    const TZoomHandlers& z = Handlers(source);
    if (z.HorScale->GetValue() > 0.5) z.HorScale->SetValue(0.5);
    // Only the lower half of a spectrum lies below half the sampling rate.
    const int highest = std::max(Record(source)->Length() / 2 - ZoomedPointCount(source), 0);
    if (z.HorPosition->GetValue() > highest) z.HorPosition->SetValue(highest);
}

// Only the chosen source's handlers are notified, and only those holding values; ComplexScale,
// Suppress and VScaleType are left out.
void TZoomViews::RefreshZoomControlsOnScaleChange() {
    if (!ZoomSource_) return;
    const TZoomHandlers& z = Handlers(ChosenSource());
    for (THandler* h : {static_cast<THandler*>(z.SupprLevel), static_cast<THandler*>(z.VertScale),
                        static_cast<THandler*>(z.VertDBScale), static_cast<THandler*>(z.Offset),
                        static_cast<THandler*>(z.OffsInDB), static_cast<THandler*>(z.OffsPhase),
                        static_cast<THandler*>(z.PhaseScale), static_cast<THandler*>(z.HorScale),
                        static_cast<THandler*>(z.HorPosition)})
        h->NotifySwitchers();
}

}  // namespace vt
