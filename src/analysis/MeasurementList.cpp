/*
 * Keeps the listed measurements packed in slots 0..Count_-1 of fixed arrays, each slot holding an
 * entry and its last drawn text. Entries are added and removed as check list items change, and
 * computed values feed the statistics of the first MeasStatisticSlotCount slots. Those same slots
 * are mirrored in the limit test through Limits_. A removal hands the entry to Removed_ and
 * records the list order with the undo buffer, so RestoreOrder can rebuild the order by serial and
 * bring kept entries back with their statistics. The readouts hear of changes through
 * StripChanged, Annotate and PlaceHisticon, and each of these is called only if it is set.
 */
#include "analysis/MeasurementList.h"

#include <algorithm>
#include <charconv>

#include "acq/HistogramObjects.h"
#include "acq/SignalObj.h"
#include "acq/SignalSources.h"
#include "analysis/MeasSettings.h"
#include "analysis/MeasurementNames.h"
#include "analysis/MeasurementSourceKeys.h"
#include "core/AnalysisSettingKeys.h"
#include "core/AsciiText.h"
#include "core/CommandTree.h"
#include "core/EngineeringText.h"
#include "core/InternalError.h"
#include "core/Numeric.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "core/UndoBuffer.h"
#include "display/AnnotationLayer.h"
#include "display/ScopeDisplayServices.h"

namespace vt {

void TStatHDelete::operator()(TStatH* stat) const { delete stat; }

namespace {

constexpr const char* MeasUnitName = "_SHELL\\SRC\\Meas";

bool GroupExists(int source, int group) {
    // FFT groups exist only for sources from ssF1 below SignalRecordCount, and dual groups only
    // for sources 0..ssM4; other groups exist for every record.
    if (group == mgXFft || group == mgYFft) return source >= ssF1 && source < SignalRecordCount;
    if (group == mgXDual || group == mgYDual) return source >= 0 && source <= ssM4;
    return source >= 0 && source < SignalRecordCount;
}

}  // namespace

TMeasList::TMeasList(TShell& shell, TMeasCalc& calc) : Shell_(shell), Calc_(calc) {}

TMeasList::~TMeasList() = default;

int TMeasList::Display() const { return ReadSetting(Shell_.CommandTree(), AnalysisKeys.MeasDisplay); }

// 4 slots while statistics are shown, otherwise 10.
int TMeasList::Capacity() const { return Display() == mdStatistic ? MeasStatisticSlotCount : MeasSlotCount; }

TParameterOfMeas* TMeasList::Slot(int slot) const {
    // Null outside 0..9, and also for a slot past the end of the list, because a removal resets
    // the vacated slot.
    return slot >= 0 && slot < MeasSlotCount ? Slots_[static_cast<std::size_t>(slot)].get() : nullptr;
}

int TMeasList::SlotOf(int source, int group, int kind) const {
    // Only the listed slots are searched; -1 means the entry is not listed.
    for (int i = 0; i < Count_; ++i) {
        const TParameterOfMeas& p = *Slots_[static_cast<std::size_t>(i)];
        if (p.Source == source && p.Group == group && p.Kind == kind) return i;
    }
    return -1;
}

TCheckSwHandler* TMeasList::CheckList(int source, int group) const {
    // The group also indexes the source's Lists array, so it must lie in mgX..mgYDual.
    if (group < mgX || group > mgYDual || !GroupExists(source, group)) return nullptr;
    return FindSetting(Shell_.CommandTree(), MeasSourceKeys(source).Lists[static_cast<std::size_t>(group)]);
}

// ------------------------------------------------------------------------------------ adding

void TMeasList::AddMeasParameter(int source, int group, int kind) {
    // A duplicate is ignored. A full list first gives up slot 0, its first entry, without opening
    // a new undo step.
    if (IsMeasListed(group, kind, source)) return;
    if (IsMeasListFull()) RemoveMeasSlot(0, false);
    if (IsMeasListFull()) VT_INTERNAL_ERROR(MeasUnitName, "Parameters OVERFLOW");
    // Histogram kinds of other sources go before the new entry is placed.
    if (IsHistogramMeasurement(group, kind)) KeepJitterMeasOfOneSource(source);
    auto p = std::make_unique<TParameterOfMeas>();
    p->Group = group;
    p->Kind = kind;
    p->Source = source;
    p->Value = UndefinedValue;
    // Only sources up to ssM4 carry a second source.
    p->Source2 = source <= ssM4 ? ReadSetting(Shell_.CommandTree(), MeasSourceKeys(source).Source2) : 0;
    // Serials start at 1 and are unique to each entry; OrderText and RestoreOrder identify entries
    // by them, and 0 stands for none.
    p->Serial = NextSerial_++;
    const int slot = Count_++;
    Slots_[static_cast<std::size_t>(slot)] = std::move(p);
    ResultTexts_[static_cast<std::size_t>(slot)].clear();
    // Only the first MeasStatisticSlotCount slots have limit settings.
    if (slot < MeasStatisticSlotCount) Limits_->ResetLimitSlot(slot);
    if (StripChanged) StripChanged();
    if (Annotate) Annotate(slot);
}

void TMeasList::KeepJitterMeasOfOneSource(int source) {
    bool removed = false;
    bool sameSource = false;
    // Runs backwards because a removal shifts the later slots down, and those have already been
    // visited.
    for (int i = Count_ - 1; i >= 0; --i) {
        const TParameterOfMeas& p = *Slots_[static_cast<std::size_t>(i)];
        if (!IsHistogramMeasurement(p.Group, p.Kind)) continue;
        if (p.Source == source) {
            sameSource = true;
        } else {
            RemoveMeasSlot(i, false);
            removed = true;
        }
    }
    // The hit map holds the crossings of one source: a source's first jitter kind starts it afresh,
    // also when no jitter kind is listed before it.
    if (removed || !sameSource) {
        if (TFullHist* hist = Shell_.FullHist()) hist->Clear();
        Calc_.ResetJitterColumnRanges();
    }
}

void TMeasList::ResetMeasHistogram() {
    // The hit map is cleared only when some histogram kind is listed, but the column ranges are
    // reset in every case.
    for (int i = 0; i < Count_; ++i) {
        const TParameterOfMeas& p = *Slots_[static_cast<std::size_t>(i)];
        if (IsHistogramMeasurement(p.Group, p.Kind)) {
            if (TFullHist* hist = Shell_.FullHist()) hist->Clear();
            break;
        }
    }
    Calc_.ResetJitterColumnRanges();
}

// ---------------------------------------------------------------------------------- removing

void TMeasList::RemoveMeasParameter(int source, int group, int kind) {
    const int slot = SlotOf(source, group, kind);
    if (slot < 0) {
        // An entry that is missing is ignored while acquisition is disabled; otherwise it is an
        // internal error.
        if (!Shell_.AcqEnabled) return;
        VT_INTERNAL_ERROR(MeasUnitName, "Parameter is ABSENT");
    }
    // Recorded before the list changes, so the undo step holds the order as it was.
    RecordOrderForUndo();
    // The entry is kept rather than destroyed, so an undo can bring back its statistics.
    KeepRemoved(std::move(Slots_[static_cast<std::size_t>(slot)]), ResultTexts_[static_cast<std::size_t>(slot)]);
    --Count_;
    // Example: removing slot 1 of 6 leaves 5 entries. Slots 2..5 move down to 1..4, the limits of
    // slots 2 and 3 move to 1 and 2, and the histicons of slots 1..3 are placed again.
    for (int d = slot; d < Count_; ++d) {
        Slots_[static_cast<std::size_t>(d)] = std::move(Slots_[static_cast<std::size_t>(d + 1)]);
        ResultTexts_[static_cast<std::size_t>(d)] = std::move(ResultTexts_[static_cast<std::size_t>(d + 1)]);
        if (d < MeasStatisticSlotCount - 1) Limits_->CopyLimitParameter(d, d + 1);
        if (d < MeasStatisticSlotCount && PlaceHisticon) PlaceHisticon(d);
    }
    // An entry that moves into the last limit slot from beyond the limit slots brings no limits of
    // its own: it starts afresh, as an added one does.
    if (Count_ >= MeasStatisticSlotCount && slot < MeasStatisticSlotCount)
        Limits_->ResetLimitSlot(MeasStatisticSlotCount - 1);
    Slots_[static_cast<std::size_t>(Count_)].reset();
    ResultTexts_[static_cast<std::size_t>(Count_)].clear();
    Limits_->RefreshLimitParameters();
    if (StripChanged) StripChanged();
    // The removed slot's annotations are dropped only when the display is a scope display.
    if (auto* display = dynamic_cast<TScopeDisplayServices*>(&Shell_.Display())) RemoveMeasAnnotations(*display, slot);
}

void TMeasList::RemoveMeasSlot(int slot, bool newStep) {
    const TParameterOfMeas* p = Slot(slot);
    // Slots past the end of the list are ignored.
    if (!p || slot >= Count_) return;
    if (newStep)
        if (TUndoBuffer* undo = Shell_.UndoBuffer()) undo->BeginStep();
    const int source = p->Source;
    const int group = p->Group;
    const int kind = p->Kind;
    TCheckSwHandler* list = CheckList(source, group);
    // The check list's callback removes the entry; without the list it goes directly.
    if (!list || !list->SetBit(kind, false) || IsMeasListed(group, kind, source)) RemoveMeasParameter(source, group, kind);
}

void TMeasList::RemoveAllMeasurements() {
    if (TUndoBuffer* undo = Shell_.UndoBuffer()) undo->BeginStep();
    // One undo step covers every removal, and the list is walked backwards because each removal
    // shifts the later slots.
    for (int i = Count_ - 1; i >= 0; --i) RemoveMeasSlot(i, false);
}

void TMeasList::TrimMeasListForStatistic() {
    if (Display() != mdStatistic) return;
    // Keeps only the slots the statistic view can show.
    for (int i = Count_ - 1; i >= MeasStatisticSlotCount; --i) RemoveMeasSlot(i, false);
}

// ------------------------------------------------------------------------------------ values

double TMeasList::CalcMeasurement(int slot) {
    TParameterOfMeas* p = Slot(slot);
    if (!p) return UndefinedValue;
    const double value = Calc_.CalcMeasurement(*p);
    const bool defined = !IsUndefinedValue(value);
    const TSignalRecords* records = Shell_.Records();
    // The unit text is set only for a defined value, and the record is looked up only when the
    // records exist.
    p->UnitText = defined ? MeasUnitText(p->Group, p->Kind, records ? records->FindRecord(p->Source) : nullptr) : "";
    if (auto* display = dynamic_cast<TScopeDisplayServices*>(&Shell_.Display());
        display && display->Annotations().AnnotatedMeas == slot) {
        // A point the computation did not place has no place on the screen.
        const int used = std::min<int>(display->Annotations().UsedSlots, AnnotationRecordCount);
        for (int n = 1; n <= used; ++n)
            SetAnnotationVisible(p->Annotation, n, defined && (p->PlacedPoints & (1u << (n - 1))) != 0);
        RefreshAnnotationLayers(*display, p->Annotation);
    }
    return value;
}

void TMeasList::StoreMeasValue(int slot, const std::string& unit, double value) {
    TParameterOfMeas* p = Slot(slot);
    if (!p) return;
    // The value and unit are stored for every slot, but statistics are kept only for the first 4.
    // They are created on the first value, and undefined values are not counted.
    p->Value = value;
    p->UnitText = unit;
    if (slot >= MeasStatisticSlotCount) return;
    if (!p->Statistics) CreateMeasStatistics(slot);
    if (!IsUndefinedValue(value)) p->Statistics->Add(1, value);
}

void TMeasList::CreateMeasStatistics(int slot) {
    TParameterOfMeas* p = Slot(slot);
    if (!p) return;
    // Replaces any earlier statistics of the slot.
    p->Statistics.reset(new TStatH(Shell_, *this));
    p->Statistics->SetName(GetMeasLabel(slot));
    if (PlaceHisticon) PlaceHisticon(slot);
    ApplyMeasStatMode(slot);
}

void TMeasList::ApplyMeasStatMode(int slot) {
    TParameterOfMeas* p = Slot(slot);
    if (!p || !p->Statistics) return;
    TCommandTree* tree = Shell_.CommandTree();
    const int mode = ReadSetting(tree, AnalysisKeys.MeasStatMode);
    // Mode 1 takes its count from the window setting, and every other mode takes it from the
    // weight setting.
    const int count = static_cast<int>(ReadSetting(tree, mode == 1 ? AnalysisKeys.MeasWindow : AnalysisKeys.MeasWeight));
    p->Statistics->SetStatMode(mode, count);
}

void TMeasList::ApplyMeasStatModeToAll() {
    for (int i = 0; i < MeasStatisticSlotCount && i < Count_; ++i) ApplyMeasStatMode(i);
}

// Also clears the hit map and the jitter column ranges, and primes the limit test afresh for each
// slot.
void TMeasList::RestartMeasStatistics() {
    ResetMeasHistogram();
    for (int i = 0; i < MeasStatisticSlotCount && i < Count_; ++i) {
        TParameterOfMeas& p = *Slots_[static_cast<std::size_t>(i)];
        p.LimitPrimed = false;
        if (p.Statistics) p.Statistics->Clear();
    }
    // Statistics that an undo may bring back start afresh as well.
    for (TRemoved& r : Removed_) {
        r.Entry->LimitPrimed = false;
        if (r.Entry->Statistics) r.Entry->Statistics->Clear();
    }
}

// The at() calls throw std::out_of_range for slots outside 0..9.
const std::string& TMeasList::ResultText(int slot) const { return ResultTexts_.at(static_cast<std::size_t>(slot)); }

void TMeasList::SetResultText(int slot, std::string text) { ResultTexts_.at(static_cast<std::size_t>(slot)) = std::move(text); }

void TMeasList::ClearMeasResultText(int slot) { ResultTexts_.at(static_cast<std::size_t>(slot)).clear(); }

// ------------------------------------------------------------------------------------- names

std::string TMeasList::MeasParamName(int slot) const {
    const TParameterOfMeas* p = Slot(slot);
    return p ? Shell_.LangStr(MeasNameKey(p->Group, p->Kind)) : std::string();
}

std::string TMeasList::GetMeasLabel(int slot) const {
    const TParameterOfMeas* p = Slot(slot);
    if (!p) return {};
    const std::string name = MeasParamName(slot);
    // Dual labels name both sources: X as "<name>  <second>-<source>", Y as "<name>  <source> /
    // <second>"; every other group as "<name> (<source>)".
    if (p->Group == mgXDual) return name + "  " + MeasSourceName(p->Source2) + "-" + MeasSourceName(p->Source);
    if (p->Group == mgYDual) return name + "  " + MeasSourceName(p->Source) + " / " + MeasSourceName(p->Source2);
    return name + " (" + MeasSourceName(p->Source) + ")";
}

TColor TMeasList::SourceRGB(int slot) const {
    const TParameterOfMeas* p = Slot(slot);
    auto* display = dynamic_cast<TScopeDisplayServices*>(&Shell_.Display());
    // White when the slot is empty or the display is not a scope display.
    return p && display ? display->Colors().SourceRGB(p->Source) : TColor(0xFFFFFF);
}

int TMeasList::MeasSlotsForLimit() const {
    // 0 while measurements are off; otherwise the list length, capped at the 4 limit slots.
    return Display() == mdOff ? 0 : std::min(Count_, MeasStatisticSlotCount);
}

int TMeasList::ActiveLimitSlots() const {
    int n = 0;
    for (int i = 0; i < MeasSlotsForLimit(); ++i)
        if (Limits_->Activ(i)) ++n;
    return n;
}

std::string TMeasList::ValueText(double value, const std::string& unit) {
    // An undefined value is shown without its unit.
    if (IsUndefinedValue(value)) return FloatToEngStr(3, 4, false, false, value);
    return FloatToEngStr(3, 4, false, false, value) + unit;
}

std::string TMeasList::ResultSeparator(std::string_view argument) const {
    // Example: the argument " 1:FAIL " gives ":1:FAIL ".
    if (!Shell_.CommandTree() || !Shell_.CommandTree()->HeaderOn()) return {};
    const std::string_view arg = TrimWhite(argument);
    return arg.empty() ? std::string(" ") : ":" + std::string(arg) + " ";
}

std::string TMeasList::MeasResultQuery(std::string_view argument) const {
    const std::string arg(TrimWhite(argument));
    std::string reply = ResultSeparator(arg);
    // An argument beginning with "LIST", in any case, is answered with every label, numbered from
    // 1, one per line.
    if (UpperCase(arg).rfind("LIST", 0) == 0) {
        reply += "\r\n";
        for (int i = 0; i < Count_; ++i) reply += std::to_string(i + 1) + "  " + GetMeasLabel(i) + "\r\n";
        return reply;
    }
    const std::size_t colon = arg.find(':');
    const std::string_view number = std::string_view(arg).substr(0, colon);
    const std::string_view numberText = TrimWhite(number);
    int n = 0;
    const auto [end, ec] = std::from_chars(numberText.data(), numberText.data() + numberText.size(), n);
    // The text before the first colon must be an integer with nothing after it. Example: "2:MEAN"
    // asks for the mean of slot 1, and "2" asks for its value.
    const bool parsed = ec == std::errc() && end == numberText.data() + numberText.size();
    const bool on = Display() != mdOff;
    if (parsed && on && n >= 1 && n <= Count_)
        return reply + MeasStatQuery(n - 1, colon == std::string::npos ? std::string_view() : std::string_view(arg).substr(colon + 1));
    // "Measure OFF" is the answer both when measurements are off and when none are listed.
    return reply + (on && Count_ > 0 ? "INVALID NUMBER OF PARAMETER" : "Measure OFF");
}

std::string TMeasList::MeasStatQuery(int slot, std::string_view stat) const {
    const TParameterOfMeas* p = Slot(slot);
    if (!p) return "INVALID NUMBER OF PARAMETER";
    const std::string word = UpperCase(TrimWhite(stat));
    if (word.empty()) return ValueText(p->Value, p->UnitText);
    if (Display() != mdStatistic || !p->Statistics) return "NO STATISTIC OF MEASUREMENTS";
    const TStatH& s = *p->Statistics;
    auto starts = [&word](std::string_view key) { return word.rfind(key, 0) == 0; };
    // The keys are tried in this order, each as the beginning of the word.
    if (starts("WFM")) return std::to_string(s.Count);
    if (starts("TESTWFM")) return std::to_string(p->TestedCount);
    if (starts("FAIL")) return std::to_string(p->FailedCount);
    double value = UndefinedValue;
    // Min, max and mean need at least one sample, and the standard deviation needs two; otherwise
    // the value is undefined.
    if (starts("MIN")) value = s.Count > 0 ? s.Min : UndefinedValue;
    else if (starts("MAX")) value = s.Count > 0 ? s.Max : UndefinedValue;
    else if (starts("MEAN")) value = s.Count > 0 ? s.Mean : UndefinedValue;
    else if (starts("STDDEV")) value = s.Count > 1 ? s.StdDev : UndefinedValue;
    else return "BAD STATISTIC PARAMETER";
    return ValueText(value, p->UnitText);
}

// ------------------------------------------------------------------------------------- undo

void TMeasOrderHandler::ExecuteCommand(std::string_view parameter, bool isQuery, std::string&, bool) {
    // Only setting commands restore the order; queries are ignored.
    if (!isQuery) List_.RestoreOrder(parameter);
}

std::string TMeasList::OrderText() const {
    std::string text;
    // Example: serials 3 and 7 give "3,7," followed by "|" and the limit text.
    for (int i = 0; i < Count_; ++i) text += std::to_string(Slots_[static_cast<std::size_t>(i)]->Serial) + ",";
    return text + "|" + Limits_->LimitSlotsText();
}

void TMeasList::RecordOrderForUndo() {
    TUndoBuffer* undo = Shell_.UndoBuffer();
    // Skipped when there is no undo buffer, when it is disabled, or when this step already holds
    // the order.
    if (!undo || !undo->Enabled() || OrderStamp_ >= undo->StepStamp()) return;
    undo->AddItem(OrderText(), &OrderHandler_);
    OrderStamp_ = undo->StepStamp();
}

void TMeasList::KeepRemoved(std::unique_ptr<TParameterOfMeas> entry, std::string resultText) {
    // Enough for the removals of several steps; the oldest go first.
    constexpr std::size_t MostKept = 40;
    if (!entry) return;
    // The kept entry's histicon is hidden while it is out of the list.
    if (entry->Statistics) entry->Statistics->SetHisticonShown(false);
    if (Removed_.size() >= MostKept) Removed_.erase(Removed_.begin());
    Removed_.push_back({std::move(entry), std::move(resultText)});
}

void TMeasList::RestoreOrder(std::string_view text) {
    // The current order is recorded first, so this restore can be undone in turn.
    RecordOrderForUndo();
    const std::size_t bar = text.find('|');
    const std::string_view serials = text.substr(0, bar);
    std::vector<std::uint32_t> wanted;
    for (std::size_t at = 0; at < serials.size();) {
        std::size_t end = serials.find(',', at);
        if (end == std::string_view::npos) end = serials.size();
        std::uint32_t serial = 0;
        // A piece that does not parse leaves the serial at 0 and is skipped, as is the empty piece
        // after the trailing comma.
        std::from_chars(serials.data() + at, serials.data() + end, serial);
        if (serial != 0) wanted.push_back(serial);
        at = end + 1;
    }
    auto* display = dynamic_cast<TScopeDisplayServices*>(&Shell_.Display());
    const TParameterOfMeas* annotated = display ? Slot(display->Annotations().AnnotatedMeas) : nullptr;
    // The annotated entry is remembered by its serial, so the annotation can follow the entry to
    // its new slot.
    const std::uint32_t annotatedSerial = annotated ? annotated->Serial : 0;

    // Every listed entry is moved out, and the slots are refilled from 0 in the order of the text.
    std::array<TRemoved, MeasSlotCount> now{};
    for (int i = 0; i < Count_; ++i)
        now[static_cast<std::size_t>(i)] = {std::move(Slots_[static_cast<std::size_t>(i)]),
                                            std::move(ResultTexts_[static_cast<std::size_t>(i)])};
    auto inWanted = [&wanted](std::uint32_t serial) {
        return std::find(wanted.begin(), wanted.end(), serial) != wanted.end();
    };
    int k = 0;
    auto place = [&](TRemoved& r) {
        Slots_[static_cast<std::size_t>(k)] = std::move(r.Entry);
        ResultTexts_[static_cast<std::size_t>(k)] = std::move(r.ResultText);
        ++k;
    };
    // Each serial in the text is taken from the entries listed now, or else from a kept entry. A
    // kept entry returns only in place of a listed entry with the same source, group and kind
    // whose own serial the text does not name; that listed entry is kept in its stead.
    for (std::uint32_t serial : wanted) {
        auto listed = std::find_if(now.begin(), now.end(), [serial](const TRemoved& r) {
            return r.Entry && r.Entry->Serial == serial;
        });
        if (listed != now.end()) {
            place(*listed);
            continue;
        }
        auto kept = std::find_if(Removed_.begin(), Removed_.end(), [serial](const TRemoved& r) {
            return r.Entry->Serial == serial;
        });
        if (kept == Removed_.end()) continue;
        // The undo of its item listed the measurement afresh: the kept entry takes its place.
        const TParameterOfMeas& old = *kept->Entry;
        auto fresh = std::find_if(now.begin(), now.end(), [&](const TRemoved& r) {
            return r.Entry && !inWanted(r.Entry->Serial) && r.Entry->Source == old.Source &&
                   r.Entry->Group == old.Group && r.Entry->Kind == old.Kind;
        });
        if (fresh == now.end()) continue;
        TRemoved back = std::move(*kept);
        Removed_.erase(kept);
        KeepRemoved(std::move(fresh->Entry), std::move(fresh->ResultText));
        place(back);
    }
    // Entries the text does not name follow the named ones in their former order.
    for (TRemoved& r : now)
        if (r.Entry) place(r);
    Count_ = k;

    for (int i = 0; i < Count_; ++i) {
        TParameterOfMeas& p = *Slots_[static_cast<std::size_t>(i)];
        // Histicons are placed for the first 4 slots and hidden beyond them.
        if (i < MeasStatisticSlotCount && PlaceHisticon) PlaceHisticon(i);
        else if (p.Statistics) p.Statistics->SetHisticonShown(false);
        if (display && annotatedSerial != 0 && p.Serial == annotatedSerial) display->Annotations().AnnotatedMeas = i;
    }
    // The limit settings come back only when the text has a bar.
    if (bar != std::string_view::npos) Limits_->RestoreLimitSlots(text.substr(bar + 1));
    Limits_->RefreshLimitParameters();
    if (StripChanged) StripChanged();
}

}  // namespace vt
