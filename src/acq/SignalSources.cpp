/*
 * Maps source indices to short names, captions and record indices, and holds the on/off switches,
 * change detection for scales, and the records themselves. TSignalsOn keeps a flag per source and
 * calls its callbacks and listeners on every SetOn. TFlagOfScalesChange::Update compares each
 * switched-on record's view start, span, centre, scale, unit and shown points with the snapshot
 * from its previous call. TSignalRecords owns one TSignalObj per record source plus a pass copy
 * made when first needed. BeginAcquiredPass mirrors the record into that copy, EndAcquiredPass
 * closes the pass, RestoreBrokenPass rolls an open pass back, and StoredRecord hands out the copy
 * while a pass is open.
 */
#include "acq/SignalSources.h"

#include "core/InternalError.h"
#include "core/DotNumberText.h"
#include "core/SourceHandlers.h"

namespace vt {

namespace {

constexpr const char* UnitName = "SignalObj_Unit";

// Only indices below SignalRecordCount hold a record; higher source indices do not.
bool HoldsRecord(int source) { return source >= 0 && source < SignalRecordCount; }

void CheckRecord(int source) {
    if (!HoldsRecord(source)) VT_INTERNAL_ERROR(UnitName, "Range check error: signal record index");
}

}  // namespace

std::string SourceShortName(int source) {
    static constexpr const char* Names[SourceIndexCount] = {
        "Ch1", "Ch1B2", "Ch2", "Ch2B2", "F1", "F2", "F3", "F4", "M1", "M2",
        "M3",  "M4",    "S1",  "S2",    "???", "DB", "Hist", "Const", "None"};
    // Out-of-range indices give the same text as entry 14.
    if (source < 0 || source >= SourceIndexCount) return "???";
    return Names[source];
}

int ChannelNumber(int channelIndex) { return channelIndex - 1; }

int OtherChannelIndex(int channelIndex) { return channelIndex == ChannelIndex1 ? ChannelIndex2 : ChannelIndex1; }

// For the channel one above ChannelIndex1 with timebase 1: 2 * 1 + 1 = 3.
int ChannelSignalIndex(int channelIndex, int timebase) { return 2 * (channelIndex - ChannelIndex1) + timebase; }

int FuncSignalIndex(int function) { return function + ssF1; }

int MemorySignalIndex(int memory) { return memory + ssM1; }

int SpectrSignalIndex(int spectrum) { return spectrum + ssS1; }

std::string SourceCaption(int source, const TLangLookup& lang) {
    switch (source) {
        case ssCh1: return lang("Ch") + "1";
        case ssCh1B2: return lang("Ch") + "1 B2";
        case ssCh2: return lang("Ch") + "2";
        case ssCh2B2: return lang("Ch") + "2 B2";
        case ssXY: return "X/Y";
        case ssDB: return "DB";
        case ssHist: return lang("Histogram");
        case ssConst: return lang("Constant");
        default: break;
    }
    // Numbered sources get a 1-based number, so ssF1 + 2 becomes number 3.
    if (source >= ssF1 && source <= ssF4) return FormatDot(lang("Fn"), source - ssF1 + 1);
    if (source >= ssM1 && source <= ssM4) return FormatDot(lang("Mn"), source - ssM1 + 1);
    if (source >= ssS1 && source <= ssS2) return FormatDot(lang("Sn"), source - ssS1 + 1);
    // Sources with no caption, and out-of-range ones, give an empty string.
    return {};
}

// --- TSignalsOn

TSignalsOn::TSignalsOn() {
    // Every other source starts off.
    On_[ssCh1] = On_[ssCh2] = On_[ssHist] = On_[ssConst] = true;
}

void TSignalsOn::CheckSource(int source) {
    if (source < 0 || source >= SourceIndexCount) VT_INTERNAL_ERROR(UnitName, "Range check error: signal source");
}

bool TSignalsOn::IsOn(int source) const {
    CheckSource(source);
    return On_[source];
}

// Runs the callbacks even when the value did not change. OnSwitchOff fires only when switching
// off.
void TSignalsOn::SetOn(int source, bool on) {
    CheckSource(source);
    On_[source] = on;
    if (OnEnablityChange) OnEnablityChange();
    if (!on && OnSwitchOff) OnSwitchOff(source);
    if (OnChange) OnChange(source);
    // A listener may remove itself.
    const auto listeners = Listeners_;
    for (const auto& [id, listener] : listeners) listener(source);
}

int TSignalsOn::AddChangeListener(std::function<void(int source)> listener) {
    Listeners_.emplace_back(NextListenerId_, std::move(listener));
    // Ids only grow and are never reused; the id is what RemoveChangeListener takes.
    return NextListenerId_++;
}

void TSignalsOn::RemoveChangeListener(int id) {
    // An unknown id removes nothing.
    std::erase_if(Listeners_, [id](const auto& l) { return l.first == id; });
}

void ConnectSignalEnablity(TSignalsOn& signalsOn, THandlerSignalEnablity& enablity) {
    // Both lambdas keep references, so signalsOn and enablity must outlive the connection.
    enablity.SetSourceOnQuery([&signalsOn](int source) { return signalsOn.IsOn(source); });
    signalsOn.OnEnablityChange = [&enablity] { enablity.Notify(); };
    // Source choices registered before the connection recompute what they offer.
    enablity.Notify();
}

// --- TFlagOfScalesChange

void TFlagOfScalesChange::Update(int displayFormat, const TSignalRecords& records) {
    // A format change marks every switched-on record as changed.
    FormatChanged_ = displayFormat != LastFormat_;
    if (FormatChanged_) LastFormat_ = static_cast<std::uint8_t>(displayFormat);
    AnyChanged_ = FormatChanged_;
    for (int s = 0; s < SignalRecordCount; ++s) {
        // Switched-off records are skipped, and their entries keep their last values and flags.
        if (!records.SignalsOn().IsOn(s)) continue;
        const TSignalObj& r = records.Record(s);
        TScalesOfSignal& e = Entries_[s];
        const double start = r.GetViewStartTime();
        // The time covered by the whole record, not by its view.
        const double span = r.Length() * r.SampleInterval();
        const double centre = r.GetCentre();
        const double scale = r.GetScale();
        std::string unit = r.GetDisplayUnit();
        const auto points = static_cast<std::uint16_t>(r.GetDecimatedLength());
        e.Changed = FormatChanged_ || start != e.ViewStartTime || span != e.TimeSpan || r.HorUnit() != e.HorUnit ||
                    centre != e.Centre || scale != e.Scale || unit != e.DisplayUnit || points != e.DisplayedPoints;
        if (e.Changed) {
            AnyChanged_ = true;
            e.ViewStartTime = start;
            e.TimeSpan = span;
            e.HorUnit = r.HorUnit();
            e.Centre = centre;
            e.Scale = scale;
            e.DisplayUnit = std::move(unit);
            // PrevDisplayedPoints keeps the old count only when the count itself changed.
            e.PointsChanged = e.DisplayedPoints != points;
            if (e.PointsChanged) {
                e.PrevDisplayedPoints = e.DisplayedPoints;
                e.DisplayedPoints = points;
            }
        } else {
            // An unchanged record clears any PointsChanged left from an earlier call.
            e.PointsChanged = false;
        }
    }
}

// Range-checked through Entry.
bool TFlagOfScalesChange::IsChanged(int source) const { return Entry(source).Changed; }

const TScalesOfSignal& TFlagOfScalesChange::Entry(int source) const {
    CheckRecord(source);
    return Entries_[source];
}

// --- TSignalRecords

TSignalRecords::TSignalRecords() {
    // Every record exists from construction, so Record never gives a null.
    for (auto& r : Records_) r = std::make_unique<TSignalObj>();
}

TSignalObj& TSignalRecords::Record(int source) {
    CheckRecord(source);
    return *Records_[source];
}

const TSignalObj& TSignalRecords::Record(int source) const {
    CheckRecord(source);
    return *Records_[source];
}

TSignalObj* TSignalRecords::FindRecord(int source) {
    // Gives null for sources without a record instead of raising an error.
    return HoldsRecord(source) ? Records_[source].get() : nullptr;
}

const TSignalObj* TSignalRecords::FindRecord(int source) const {
    return HoldsRecord(source) ? Records_[source].get() : nullptr;
}

TSourceState TSignalRecords::State(int source) const {
    CheckRecord(source);
    return States_[source];
}

void TSignalRecords::SetState(int source, TSourceState state) {
    CheckRecord(source);
    States_[source] = state;
}

void TSignalRecords::ResetStates() {
    States_.fill(srcOff);
    XYState_ = srcOff;
}

std::int32_t TSignalRecords::Fingerprint(int source) const {
    // ssXY is let through without the record range check.
    if (source != ssXY) CheckRecord(source);
    return Fingerprints_[static_cast<std::size_t>(source)];
}

void TSignalRecords::SetFingerprint(int source, std::int32_t fingerprint) {
    if (source != ssXY) CheckRecord(source);
    Fingerprints_[static_cast<std::size_t>(source)] = fingerprint;
}

void TSignalRecords::BeginAcquiredPass(int source) {
    CheckRecord(source);
    // After a pass left open the record mixes two: the copy of the last whole one stays.
    if (PassOpen_[source]) return;
    // A new copy starts with every block flagged, so the first mirroring copies all points.
    if (!PassCopies_[source]) PassCopies_[source] = std::make_unique<TSignalObj>();
    // A pass changes few of the points since the last one: only those are copied.
    Records_[source]->CopyToMirror(*PassCopies_[source]);
    PassOpen_[source] = true;
}

void TSignalRecords::EndAcquiredPass(int source) {
    CheckRecord(source);
    // The copy is left as it is; the next BeginAcquiredPass brings it up to date.
    PassOpen_[source] = false;
}

bool TSignalRecords::RestoreBrokenPass(int source) {
    CheckRecord(source);
    // Without an open pass there is nothing to undo, and false is returned.
    if (!PassOpen_[source]) return false;
    Records_[source]->RestoreFromMirror(*PassCopies_[source]);
    PassOpen_[source] = false;
    return true;
}

const TSignalObj* TSignalRecords::StoredRecord(int source) const {
    if (!HoldsRecord(source)) return nullptr;
    // While a pass is open, readers get the last whole pass.
    return PassOpen_[source] ? PassCopies_[source].get() : Records_[source].get();
}

void TSignalRecords::ResetSignalObjects() {
    // The cleared channels are what a reader gets from now on.
    PassOpen_.fill(false);
    // Only S1 and S2 become spectra.
    for (int s = 0; s < SignalRecordCount; ++s) Records_[s]->SetSpectrum(s == ssS1 || s == ssS2);
    for (int s = ssCh1; s <= ssCh2B2; ++s) {
        TSignalObj& r = *Records_[s];
        r.SetVertUnit("V");
        r.SetTdrUnit(tdrNone);
        r.SetVertScale(0.2);
        r.SetVertOffset(0);
        r.SetHorUnit("s");
        r.SetOrigin(0);
        r.SetSampleInterval(1e-10);
        // Points 0..512: every point of a default record, point 0 included.
        for (int i = 0; i <= DefaultSignalPoints; ++i) r.SetPoint(i, 0);
    }
}

void TSignalRecords::BuildSourceCaptions(const TLangLookup& lang) {
    for (int s = 0; s < SourceIndexCount; ++s) Captions_[s] = SourceCaption(s, lang);
    static constexpr const char* ChannelSuffix[] = {" 1", " 1 B2", " 2", " 2 B2"};
    for (int s = ssCh1; s <= ssCh2B2; ++s) Records_[s]->SetName(lang("Channel") + ChannelSuffix[s]);
    // Four functions and four memories, then two spectra.
    for (int n = 0; n < 4; ++n) {
        Records_[FuncSignalIndex(n)]->SetName(FormatDot(lang("Function") + " %d", n + 1));
        Records_[MemorySignalIndex(n)]->SetName(FormatDot(lang("MemoryZona") + " %d", n + 1));
    }
    for (int n = 0; n < 2; ++n) Records_[SpectrSignalIndex(n)]->SetName(FormatDot(lang("Spectrum") + " %d", n + 1));
}

const std::string& TSignalRecords::Caption(int source) const {
    // Covers every source index, not only those that hold a record.
    if (source < 0 || source >= SourceIndexCount) VT_INTERNAL_ERROR(UnitName, "Range check error: signal source");
    return Captions_[source];
}

}  // namespace vt
