/*
 * Binds the calibration and adjustment values of an instrument to edit, integer and radio settings
 * in the command tree. When no instrument is connected, the values come from an ini file in the
 * install folder instead. FillRows queues registration, which creates the settings and records
 * each handler's table row in Rows_. Every later change of a setting goes through ValueChanged,
 * which converts it to the instrument's raw code, sends it, and takes back any different number
 * the instrument accepts. Reading fills the settings in AdjustReadOrder, and Raws_ keeps the raw
 * number and setting value per row so storing can return the exact number read. Reading_ and
 * TakingBack_ stop writes made by this code from being sent again, while Flash_ flags track
 * unstored changes and enable the store commands.
 */
#include "link/AdjustmentCommands.h"

#include <cmath>
#include <limits>
#include <memory>

#include "core/AsciiText.h"
#include "core/CalibrationSettingKeys.h"
#include "core/CommandTree.h"
#include "core/DotNumberText.h"
#include "core/Numeric.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "core/TimebaseSettingKeys.h"
#include "link/CommandSenders.h"
#include "link/DemoSimulator.h"
#include "link/InstrumentIdentity.h"
#include "link/InstrumentLink.h"

namespace vt {

namespace {

constexpr const char* AmpereUnits = "\xD0\x90";  // the Cyrillic capital letter A

// Builds an edit configuration with linear coarse steps; a fine step of 0 or less turns fine
// stepping off, as for the integer settings registered with a fine step of 0.
TEditConfig Numeric(double min, double def, double max, double coarse, double fine, double resolution,
                    const char* units = "") {
    return TEditConfig{.Minimum = min,
                       .Default = def,
                       .Maximum = max,
                       .CoarseStep = coarse,
                       .CoarseKind = skLinear,
                       .FineStep = fine,
                       .FineKind = fine > 0 ? skLinear : skNone,
                       .Resolution = resolution,
                       .Units = units};
}

// True only for the four timebase settings; ValueChanged restarts the demo simulator after sending
// one of them.
bool IsTimebaseValue(const TAdjustSetting& setting) {
    const TCalibrationKeySet& keys = CalibrationKeys;
    return setting.Is(keys.CoarseTB) || setting.Is(keys.FineTB) || setting.Is(keys.FineDelay) ||
           setting.Is(keys.LevelZero);
}

// Groups "OE" and "Gen" are joined to the key with a colon, any other group is prefixed directly:
// group "Gen" with key K gives "Gen:K", a group G gives "GK".
std::string QueryOf(const TAdjustValue& v) {
    return v.Group == "OE" || v.Group == "Gen" ? v.Group + ":" + v.Key : v.Group + v.Key;
}

// Sampler interval and curve rows have no setting of their own; their values live in CalInterval_
// and CalCurveText_.
bool IsSmpl(const TAdjustValue& v) {
    return v.Conversion == TRawConversion::SmplInterval || v.Conversion == TRawConversion::SmplCurve;
}

// Curve text used when neither the ini file nor a new enough instrument supplies one.
constexpr std::string_view DefaultCalCurve = "2 0 65535";

}  // namespace

// ------------------------------------------------------------------------------------------ context

bool TCalibrAdjust::Connected() const {
    const TInstrumentLink* link = Shell_.Link();
    return link && link->IsInstrumentConnected();
}

bool TCalibrAdjust::SecondLine() const {
    const TInstrumentIdentityUnit* unit = Shell_.Identity();
    // Without an identity the first-line table and limits apply.
    return unit && unit->Identity.IsModelFamilyB();
}

std::uint8_t TCalibrAdjust::Options() const {
    const TInstrumentIdentityUnit* unit = Shell_.Identity();
    // Without an identity no option bit is set, so every row that needs one is skipped when
    // reading and storing.
    return unit ? unit->Identity.Options : 0;
}

// Rows_ and Raws_ are built from the first-line table at registration and are indexed into this
// table afterwards.
const std::vector<TAdjustValue>& TCalibrAdjust::Table() const { return AdjustValueTable(SecondLine()); }

THandler* TCalibrAdjust::SettingOf(const TAdjustValue& v) const { return v.Setting.Handler(Shell_.CommandTree()); }

double TCalibrAdjust::ValueOf(const TAdjustValue& v) const { return v.Setting.Value(Shell_.CommandTree()); }

// Each set raises only its own flag; any other set value marks nothing.
void TCalibrAdjust::Mark(TAdjustSet set) {
    if (set == TAdjustSet::Calibration) Flash_.SetCalibrChanged(true);
    if (set == TAdjustSet::Adjustment) Flash_.SetAdjustChanged(true);
}

// Remote callers get no dialog: the text is logged and shown as a hint with a duration of 5000,
// while local callers get an error dialog.
void TCalibrAdjust::Message(const std::string& text, bool remote) {
    if (remote) {
        Log_.push_back(text);
        Shell_.Display().PushHint(text, 5000);
    } else {
        Shell_.User().ShowErrorDlg(text);
    }
}

// A remote request is always answered Cancel and logged, so a remote command never waits for the
// user.
bool TCalibrAdjust::Confirm(const std::string& text, bool remote) {
    if (remote) {
        Log_.push_back(text + " - Cancel");
        return false;
    }
    return Shell_.User().ConfirmOkCancel(text);
}

// Linear search by key and channel; returns -1 when no row matches.
int TCalibrAdjust::RowOf(std::string_view key, int group) const {
    const auto& table = Table();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].Key == key && table[i].Channel == group) return static_cast<int>(i);
    return -1;
}

// ------------------------------------------------------------------------------------- registration

void TCalibrAdjust::FillRows(TShell& shell) {
    // Each lambda captures this, so this object must outlive the shell's use of these rows.
    shell.Registration.Add(TRegistrationRow::RegisterAdjustCommands, [this](TShell&) { RegisterAdjustCommands(); });
    shell.LateRegistration.Add(TLateRegistrationRow::SetModelAdjustLimits, [this](TShell&) { SetModelAdjustLimits(); });
    shell.Refresh.Add(TRefreshRow::ClearTimebaseCalMode, [this](TShell&) { ClearTimebaseCalMode(); });
}

void TCalibrAdjust::RegisterAdjustCommands() {
    TCommandTree* tree = Shell_.CommandTree();
    // Registration happens once; without a tree nothing is set, so a later call can still
    // register.
    if (Registered_ || !tree) return;
    Registered_ = true;
    TSpider& root = tree->Root();
    const auto& table = AdjustValueTable(false);
    // An empty Raws_ means "not registered": ValueChanged, the reads and StoreAdjustmentValues all
    // return early on it.
    Raws_.assign(table.size(), {});
    // Returns -1 for a key absent from the table; after(-1) then yields a callback that
    // ValueChanged ignores.
    auto rowOf = [&table](const TSettingKeyId& key) {
        for (std::size_t i = 0; i < table.size(); ++i)
            if (table[i].Setting.Is(key)) return static_cast<int>(i);
        return -1;
    };
    // after(row) builds the callback a setting runs after each change, tying that handler to its
    // row.
    auto after = [this](int row) { return [this, row](THandler&) { ValueChanged(row); }; };
    auto real = [&](const TRealKey& key, const TEditConfig& config) {
        const int row = rowOf(key);
        THandler& h = root.AddDoubleEditHandler(key, {.Config = config, .AfterChange = after(row)});
        Rows_[&h] = row;
        return &h;
    };
    auto integer = [&](const TIntKey& key, const TEditConfig& config) {
        const int row = rowOf(key);
        auto& h = root.AddIntEditHandler(key, {.Config = config, .AfterChange = after(row)});
        Rows_[&h] = row;
        return &h;
    };
    auto choice = [&](const TChoiceKey& key, const char* items) {
        const int row = rowOf(key);
        THandler& h = root.AddRadioHandler(key, {.Items = items, .AfterChange = after(row)});
        Rows_[&h] = row;
    };
    // run(kind) starts calibration on AutoCal_, or on NoAutoCal_ when none is attached; the last
    // argument tells whether a switcher made the change.
    auto run = [this](int kind) {
        return [this, kind](THandler& h) {
            (AutoCal_ ? *AutoCal_ : NoAutoCal_).RunCalibration(kind, 0, h.GetWhoChangedRaw() == wcvSwitcher);
        };
    };
    // Remote-ness chooses logging and hints over dialogs in Message and Confirm.
    auto remote = [](const THandler& h) { return h.GetWhoChangedRaw() == wcvRemote; };

    root.AddIntEditHandler(CalibrationKeys.AutocalResult, {.Config = Numeric(-1, 0, 10, 1, 0, 1)});
    root.AddRightCommandHandler("FLASH:Calibr:AutocalCh", run(1));
    root.AddRadioHandler(CalibrationKeys.ChannelsAndBand, {.Items = "1,2,3,4"});
    root.AddGpibStringHandler("Calibr:Temperature", 0,
                              [this](std::string_view, bool isQuery, std::uint8_t, std::string& reply) {
                                  // Query only; a set request is ignored. The simulator's
                                  // temperature is replaced by the instrument's when connected and
                                  // senders exist, e.g. 23.456 is replied as " 23.46".
                                  if (!isQuery) return;
                                  double t = (AutoCal_ ? *AutoCal_ : NoAutoCal_).SimulatedTemperature();
                                  if (Connected() && Shell_.Senders()) t = Shell_.Senders()->ReadInstrumentTemperature(true);
                                  reply = FormatDot(" %.2f", t);
                              });
    const TCalibrationKeySet& keys = CalibrationKeys;
    // Four groups of per-channel settings; only groups 2 and 3 get PromBrNBW.
    for (int g = 0; g < 4; ++g) {
        const TCalibrationGroupKeys& group = keys.Group[static_cast<std::size_t>(g)];
        real(group.BridgeVolt, Numeric(1, 2, 3, 0.025, 0.001, 1e-4, "V"));
        real(group.Balance, Numeric(-0.5, 0, 0.5, 0.025, 0.001, 1e-4, "V"));
        integer(group.LfDist, Numeric(0, 0, 65535, 1024, 1, 1));
        integer(group.Adc200mV, Numeric(0, 4096, 65535, 1024, 1, 1));
        if (g >= 2) {
            // Kept in tenths of a percent: 800 is shown as "80%", OnCorrect turns an entered 80
            // into 800, and the limits 500 to 1000 span 50% to 100%.
            TEditConfig c = Numeric(500, 800, 1000, 20, 1, 1, "%");
            c.OnFormat = [](TEditHandler&, double v) { return FloatToStrDot(v / 10) + "%"; };
            c.OnCorrect = [](TEditHandler&, double v) { return v * 10; };
            integer(group.PromBrNBW, c);
        }
        choice(group.GainFix, "High,Low");
    }
    const TStrobeKeys& strobe = keys.Strobe;
    for (const TRealKey& srd : strobe.Srd)
        real(srd, Numeric(0.0001, 0.015, 0.035, 0.0025, 1e-4, 5e-5, AmpereUnits));
    real(strobe.Amplitude, Numeric(45, 100, 110, 5, 1, 0.5, "%"));
    real(strobe.Delay, Numeric(0, 1e-9, 5e-9, 5e-10, 1e-11, 5e-12, "s"));
    choice(strobe.ChFindSRD, "Ch1,Ch2");
    // The Min settings share the Max settings' limits, default and initial value.
    for (const TRealKey* srd : {&strobe.MinSRD1, &strobe.MaxSRD1, &strobe.MinSRD2, &strobe.MaxSRD2})
        real(*srd, Numeric(0.005, 0.015, 0.03, 0.0025, 1e-4, 1e-7, AmpereUnits));
    root.AddRightCommandHandler("FLASH:Calibr:AutocalTB", run(2));
    real(keys.CoarseTB, Numeric(3e-9, 4.6e-9, 4.91e-9, 1e-11, 5e-13, 2.5e-13, "s"));
    integer(keys.CoarseDelay, Numeric(0, 10, 100, 1, 0, 1));
    // FineTB and FineDelay limits here are the first-line ones; SetModelAdjustLimits replaces them
    // for the second line.
    integer(keys.FineTB, Numeric(2048, 16384, 49152, 64, 1, 1));
    integer(keys.FineDelay, Numeric(0, 16384, 49000, 64, 1, 1));
    integer(keys.LevelZero, Numeric(-250, 0, 250, 10, 1, 1, "mV"));

    // Recalling the calibration set discards its unstored changes, so its store command is
    // disabled and its flag cleared.
    root.AddRightCommandHandler("FLASH:Calibr:RecallAll", [this, remote](THandler& h) {
        ReadAdjustmentValues(0, remote(h));
        if (Flash_.CalibrStoreAll) Flash_.CalibrStoreAll->SetDisabled(true);
        Flash_.SetCalibrChanged(false);
    });
    // The handler pointers are kept so reading and storing can disable the store commands.
    Flash_.CalibrStoreAll = &root.AddRightCommandHandler("FLASH:Calibr:StoreAll", [this, remote](THandler& h) {
        StoreAdjustmentValues(0, remote(h));
        Flash_.SetCalibrChanged(false);
    });
    // Storing the adjustment set clears both flags.
    Flash_.AdjustStoreAll = &root.AddRightCommandHandler("FLASH:Adjust:StoreAll", [this, remote](THandler& h) {
        StoreAdjustmentValues(1, remote(h));
        Flash_.SetAdjustChanged(false);
        Flash_.SetCalibrChanged(false);
    });
    // ReadValues clears both flags first; this then marks calibration as changed while the
    // adjustment set counts as stored.
    root.AddRightCommandHandler("FLASH:Adjust:RecallAll", [this, remote](THandler& h) {
        ReadAdjustmentValues(1, remote(h));
        if (Flash_.AdjustStoreAll) Flash_.AdjustStoreAll->SetDisabled(true);
        Flash_.SetCalibrChanged(true);
        Flash_.SetAdjustChanged(false);
    });
    // Source 2 reads the initial values; no flag is changed here beyond what ReadValues already
    // cleared.
    root.AddRightCommandHandler("FLASH:Adjust:SetInitial", [this, remote](THandler& h) {
        ReadAdjustmentValues(2, remote(h));
        if (Flash_.AdjustStoreAll) Flash_.AdjustStoreAll->SetDisabled(true);
    });
    // Nothing is unstored right after registration, so both store commands start disabled.
    Flash_.CalibrStoreAll->SetDisabled(true);
    Flash_.AdjustStoreAll->SetDisabled(true);
}

// Fine timebase runs 2048..16384..49152 on the first line and 4096..32768..65535 on the second.
// Srd[2] is enabled only on the second line, Amplitude and Delay only on the first. Settings not
// found are skipped.
void TCalibrAdjust::SetModelAdjustLimits() {
    TCommandTree* tree = Shell_.CommandTree();
    const bool second = SecondLine();
    const TCalibrationKeySet& keys = CalibrationKeys;
    auto limits = [tree](const TIntKey& key, double min, double def, double max) {
        if (auto* h = FindSetting(tree, key)) {
            h->SetMaxValue(max);
            h->SetMinValue(min);
            h->SetDefaultValue(def);
        }
    };
    limits(keys.FineTB, second ? 4096 : 2048, second ? 32768 : 16384, second ? 65535 : 49152);
    limits(keys.FineDelay, 0, second ? 32768 : 16384, second ? 65535 : 49000);
    if (auto* h = FindSetting(tree, keys.Strobe.Srd[2])) h->SetDisabled(!second);
    for (const TRealKey* key : {&keys.Strobe.Amplitude, &keys.Strobe.Delay})
        if (auto* h = FindSetting(tree, *key)) h->SetDisabled(second);
}

void TCalibrAdjust::SetTimebaseCalMode(bool on) {
    // Only when connected. Turning on also switches sampler linearity off before soft-only
    // acquisition; turning off leaves linearity as it is.
    if (!Connected()) return;
    TInstrumentLink& link = *Shell_.Link();
    link.SendOnOffCommand("CALIBR:TB:MODECH3", on);
    if (on) link.SendOnOffCommand("Calibr:Sampler:Linearity", false);
    link.SendOnOffCommand("Acq:SoftOnly", on);
}

// On the second line FineTB is resent through ValueChanged, so conversion, take-back and Raws_
// update apply as for a user edit; on the first line nothing is sent.
void TCalibrAdjust::UpdateFineTB() {
    if (!SecondLine()) return;
    const auto& table = Table();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].Setting.Is(CalibrationKeys.FineTB)) ValueChanged(static_cast<int>(i));
}

// An unregistered handler, or a row with a negative channel, gives -1 and a local error dialog.
int TCalibrAdjust::DeterminateChannelAndBW(const THandler& handler) {
    const auto it = Rows_.find(&handler);
    const int group = it == Rows_.end() ? -1 : Table()[static_cast<std::size_t>(it->second)].Channel;
    if (group < 0) Message("Internal Error in procedure \"DeterminateChannelAndBW\"", false);
    return group;
}

// ------------------------------------------------------------------------------------------- sending

void TCalibrAdjust::ValueChanged(int row) {
    // During reads or a take-back the change comes from this code and is not sent; a negative row
    // or empty Raws_ also stops here.
    if (Reading_ || TakingBack_ || row < 0 || Raws_.empty()) return;
    const TAdjustValue& v = Table()[static_cast<std::size_t>(row)];
    if (v.Conversion == TRawConversion::BridgePlus || v.Conversion == TRawConversion::BridgeMinus) {
        BridgeChanged(v.Channel);
        return;
    }
    // Marking comes before the connection check, so offline edits still count as unstored.
    Mark(v.Marks);
    if (!Connected()) return;
    TInstrumentLink& link = *Shell_.Link();
    if (v.Conversion == TRawConversion::GainFix) {
        // On the second line GainFix is only marked, never sent.
        if (SecondLine()) return;
        // Item 0 sends "HIGH", any other item "LOW"; the trimmed reply is compared with it.
        const std::string sent = ValueOf(v) == 0 ? "HIGH" : "LOW";
        const TReply reply = link.QueryUpperText(v.Group + "GainFix? " + sent, true);
        // The setting keeps the chosen value; a different answer is only noted.
        if (std::string(TrimWhite(reply.Text)) != sent)
            Log_.push_back(v.Group + "GainFix: sent " + sent + ", reply \"" + reply.ShownText() + "\"");
        Raws_[static_cast<std::size_t>(row)] = {true, ValueOf(v), ValueOf(v), sent};
        return;
    }
    // Example: the setting converts to 5 and the instrument answers 4. The setting then shows
    // RawToSetting(4), and Raws_ stores 4 with that new value.
    const std::int64_t raw = SettingToRaw(v.Conversion, ValueOf(v));
    std::int64_t accepted = link.QueryIntParam(QueryOf(v), raw);
    // A reply that does not parse never becomes a value.
    if (accepted == QueryFailedInt) accepted = raw;
    if (accepted != raw) {
        // TakingBack_ makes the setting's own AfterChange return at once, so the accepted value is
        // not sent again; TResetOnExit sets it false on every exit path.
        const TResetOnExit<bool> back(TakingBack_, false);
        TakingBack_ = true;
        THandler* h = SettingOf(v);
        if (auto* e = dynamic_cast<TEditHandler*>(h)) e->SetValue(RawToSetting(v.Conversion, static_cast<double>(accepted)));
        // For a radio setting, accepted 1 selects item 1 and any other number item 0.
        if (auto* r = dynamic_cast<TRadioSwHandler*>(h)) r->SetItemIndex(accepted == 1 ? 1 : 0);
    }
    // The setting value is recorded after any take-back, so RawForStore returns the accepted
    // number while the setting stays unchanged.
    Raws_[static_cast<std::size_t>(row)] = {true, static_cast<double>(accepted), ValueOf(v), {}};
    if (IsTimebaseValue(v.Setting))
        if (TTutorial* sim = Shell_.Simulator()) sim->DemoInit(true);
    // A new LevelZero makes the trigger level resend, using ExtLevel read with default 0.
    if (v.Setting.Is(CalibrationKeys.LevelZero) && Shell_.Senders())
        Shell_.Senders()->SendTrigLevel(ReadSetting(Shell_.CommandTree(), TriggerKeys.ExtLevel, 0));
}

// The bridge voltage (PlusD row) and balance (MinusD row) combine into two raw codes, and both are
// sent whenever either changes; calibration is marked even offline.
void TCalibrAdjust::BridgeChanged(int group) {
    Mark(TAdjustSet::Calibration);
    if (!Connected()) return;
    const int plusRow = RowOf("PlusD", group), minusRow = RowOf("MinusD", group);
    const TAdjustValue& pv = Table()[static_cast<std::size_t>(plusRow)];
    const TAdjustValue& mv = Table()[static_cast<std::size_t>(minusRow)];
    const double bridge = ValueOf(pv), balance = ValueOf(mv);
    const std::int64_t plus = PlusDFromSettings(bridge, balance), minus = MinusDFromSettings(bridge, balance);
    TInstrumentLink& link = *Shell_.Link();
    std::int64_t rp = link.QueryIntParam(QueryOf(pv), plus);
    std::int64_t rm = link.QueryIntParam(QueryOf(mv), minus);
    if (rp == QueryFailedInt) rp = plus;
    if (rm == QueryFailedInt) rm = minus;
    // If either code differs, both settings are recomputed from the accepted pair through
    // BridgeFromRaw.
    if (rp != plus || rm != minus) {
        // Both settings follow the two accepted numbers; nothing is sent again.
        const TResetOnExit<bool> back(TakingBack_, false);
        TakingBack_ = true;
        double b = 0, l = 0;
        BridgeFromRaw(rp, rm, b, l);
        if (auto* e = dynamic_cast<TEditHandler*>(SettingOf(pv))) e->SetValue(b);
        if (auto* e = dynamic_cast<TEditHandler*>(SettingOf(mv))) e->SetValue(l);
    }
    Raws_[static_cast<std::size_t>(plusRow)] = {true, static_cast<double>(rp), ValueOf(pv), {}};
    Raws_[static_cast<std::size_t>(minusRow)] = {true, static_cast<double>(rm), ValueOf(mv), {}};
}

// ------------------------------------------------------------------------------------------- reading

void TCalibrAdjust::PutRaw(int row, double raw, const std::string& text) {
    // Shows a raw number in its setting and records it with the resulting setting value, so an
    // unchanged setting later stores the same number.
    const TAdjustValue& v = Table()[static_cast<std::size_t>(row)];
    THandler* h = SettingOf(v);
    if (auto* r = dynamic_cast<TRadioSwHandler*>(h)) {
        if (v.Conversion == TRawConversion::GainFix)
            r->SetItemIndex(UpperCase(TrimWhite(text)) == "HIGH" ? 0 : 1);
        else
            r->SetItemIndex(raw == 1 ? 1 : 0);
    } else if (auto* e = dynamic_cast<TEditHandler*>(h)) {
        // A handler that is neither radio nor edit only updates Raws_.
        e->SetValue(RawToSetting(v.Conversion, raw));
    }
    Raws_[static_cast<std::size_t>(row)] = {true, raw, ValueOf(v), text};
}

bool TCalibrAdjust::ReadRowFromInstrument(int row, double& raw, std::string& text) {
    // Reads GainFix as upper-case text, Real rows as floats and all others as integers; false
    // means no reply or a failure sentinel, and callers then skip the row.
    const TAdjustValue& v = Table()[static_cast<std::size_t>(row)];
    TInstrumentLink& link = *Shell_.Link();
    if (v.Conversion == TRawConversion::GainFix) {
        const TReply reply = link.QueryUpperText(QueryOf(v));
        text = std::string(TrimWhite(reply.Text));
        return reply.Received();
    }
    if (v.Conversion == TRawConversion::Real) {
        raw = link.QueryFloat(QueryOf(v));
        return raw != QueryFailedFloat;
    }
    const std::int32_t n = link.QueryInt(QueryOf(v));
    raw = n;
    return n != QueryFailedInt;
}

void TCalibrAdjust::ReadRowFromIni(const TMyIniFile& ini, int row, double& raw, std::string& text, std::string& bad) {
    // GainFix and the curve are read as text with defaults "HIGH" and DefaultCalCurve, leaving raw
    // untouched; parse problems of numeric entries are appended to bad.
    const TAdjustValue& v = Table()[static_cast<std::size_t>(row)];
    if (v.Conversion == TRawConversion::GainFix || v.Conversion == TRawConversion::SmplCurve) {
        text = ini.ReadString(ini.Section(v), v.Key, v.Conversion == TRawConversion::GainFix ? "HIGH" : DefaultCalCurve);
        return;
    }
    raw = ini.ReadFloatOrDefault(ini.Section(v), v.Key, v.Default, [&bad](const std::string& m) { bad += m + "\n"; });
    if (v.Conversion == TRawConversion::Real) return;
    // The instrument's codes are 32-bit numbers: an entry beyond them is as bad as one that is no number.
    if (!(std::fabs(raw) <= std::numeric_limits<std::int32_t>::max())) {
        // The negated test also fails for NaN, so such an entry takes the default too; the message
        // quotes the entry as written in the file.
        bad += ini.FileName().filename().string() + ": [" + ini.Section(v) + "] " + std::string(v.Key) + "=" +
               ini.ReadString(ini.Section(v), v.Key, "") + " is out of range; the default " + FloatToStrDot(v.Default) +
               " is used\n";
        raw = v.Default;
    }
    // Rounded half to even: 2.5 gives 2, 3.5 gives 4.
    raw = static_cast<double>(RoundHalfEven(raw));
}

namespace {
constexpr const char* ValuesAbsentText = "The calibration Values is absent!\r\r\nDo you want to set INITIAL VALUES?";
}  // namespace

// Source 0 recalls calibration, 1 recalls adjustment, any other asks for initial values; a nonzero
// reply means values are present, and reply 2 also shows a message. The link is dereferenced, so
// callers must be connected.
bool TCalibrAdjust::QueryValuesPresent(int source, bool remote) {
    const char* command = source == 0 ? "Calibr:ReRead" : source == 1 ? "Calibr:AdjRecall" : "Calibr:SetInitialVal";
    const std::int32_t reply = Shell_.Link()->QueryInt(command);
    if (reply == 2) Message("Read only from FAT2", remote);
    return reply != 0;
}

void TCalibrAdjust::SetInitialValues(bool remote) {
    // Initial values are read as source 2, stored as the adjustment set, then checked by a recall
    // whose reply must be 1.
    ReadAdjustmentValues(2, remote);
    StoreAdjustmentValues(1, remote);
    if (Shell_.Link()->QueryInt("Calibr:AdjRecall") != 1) Message("Error in Storing of initial Values", remote);
}

void TCalibrAdjust::ReadAdjustmentValues(int source, bool remote) {
    if (!Shell_.CommandTree() || Raws_.empty()) return;
    // Offers initial values only when connected, the instrument reports none, the source is not
    // already 2 and the user confirms; remote callers always decline and read normally.
    if (Connected() && !QueryValuesPresent(source, remote) && source != 2 && Confirm(ValuesAbsentText, remote)) {
        SetInitialValues(remote);
        return;
    }
    ReadValues(source, remote);
}

void TCalibrAdjust::ReadAdjustmentValuesByItself() {
    if (!Shell_.CommandTree() || Raws_.empty()) return;
    // An unprompted read always loads the instrument's values first, then asks without blocking.
    const bool absent = Connected() && !QueryValuesPresent(0, false);
    // What Cancel would leave: the values the instrument has.
    ReadValues(0, false);
    if (!absent || InitialValuesAsked_) return;
    // InitialValuesAsked_ keeps at most one such question open; the callback clears it whatever
    // the answer.
    InitialValuesAsked_ = true;
    Shell_.User().ConfirmOkCancelLater(ValuesAbsentText, [this, instrument = Shell_.StartInstrumentName](bool ok) {
        InitialValuesAsked_ = false;
        // Answered for the instrument it was asked about only.
        if (ok && Connected() && Shell_.StartInstrumentName == instrument) SetInitialValues(false);
    });
}

void TCalibrAdjust::ReadValues(int source, bool remote) {
    const bool connected = Connected();
    const bool second = SecondLine();
    // Reading_ stops every setting written below from being sent back to the instrument.
    const TResetOnExit<bool> reading(Reading_, false);
    Reading_ = true;
    std::unique_ptr<TMyIniFile> ini;
    // Offline, the ini section depends on the model line and on whether the adjustment set (source
    // 1) is read.
    if (!connected)
        ini = std::make_unique<TMyIniFile>(std::filesystem::path(Shell_.Folders.InstallFolder) / kCalibrImitFileName,
                                           AdjustSectionPrefix(second, source == 1));
    const auto& table = Table();
    std::string bad;
    // Start from the cached interval and curve, so skipped rows keep them.
    std::int32_t interval = CalInterval_;
    std::string curve = CalCurveText_;
    const TInstrumentIdentityUnit* unit = Shell_.Identity();
    // Only instruments whose software version reaches the one given to IsVersionAtLeast supply the
    // sampler values; older connected ones get the defaults.
    const bool curveFromInstrument = connected && unit && IsVersionAtLeast(unit->Identity.SWVersion, {3, 7, 10});
    for (const int row : AdjustReadOrder(second)) {
        const TAdjustValue& v = table[static_cast<std::size_t>(row)];
        // Skips rows needing an option bit the instrument lacks, rows for the other model line,
        // and MinusD rows, which are read with their PlusD row.
        if ((v.Option && !(Options() & v.Option)) || (v.ReadOn == TModelLines::First && second) ||
            (v.ReadOn == TModelLines::Second && !second) || v.Conversion == TRawConversion::BridgeMinus)
            continue;
        if (IsSmpl(v)) {
            double raw = v.Default;
            std::string text(DefaultCalCurve);
            if (!connected) {
                ReadRowFromIni(*ini, row, raw, text, bad);
            } else if (curveFromInstrument) {
                if (v.Conversion == TRawConversion::SmplCurve) {
                    const TReply reply = Shell_.Link()->QueryCommand("Calibr:SmplTB:CalCurve?");
                    if (reply.Received()) text = reply.Text;
                } else if (!ReadRowFromInstrument(row, raw, text)) {
                    raw = v.Default;
                }
            }
            if (v.Conversion == TRawConversion::SmplCurve) curve = text;
            else interval = static_cast<std::int32_t>(raw);
            continue;
        }
        // Rows without a setting in the tree are not read.
        if (!SettingOf(v)) continue;
        if (v.Conversion == TRawConversion::BridgePlus) {
            const int minusRow = RowOf("MinusD", v.Channel);
            double plus = 0, minus = 0;
            std::string text;
            if (connected) {
                // If either half fails to read, the pair is left unchanged.
                if (!ReadRowFromInstrument(row, plus, text) || !ReadRowFromInstrument(minusRow, minus, text)) continue;
            } else {
                ReadRowFromIni(*ini, row, plus, text, bad);
                ReadRowFromIni(*ini, minusRow, minus, text, bad);
            }
            double bridge = 0, balance = 0;
            BridgeFromRaw(static_cast<std::int64_t>(plus), static_cast<std::int64_t>(minus), bridge, balance);
            if (auto* e = dynamic_cast<TEditHandler*>(SettingOf(v))) e->SetValue(bridge);
            const TAdjustValue& mv = table[static_cast<std::size_t>(minusRow)];
            if (auto* e = dynamic_cast<TEditHandler*>(SettingOf(mv))) e->SetValue(balance);
            Raws_[static_cast<std::size_t>(row)] = {true, plus, ValueOf(v), {}};
            Raws_[static_cast<std::size_t>(minusRow)] = {true, minus, ValueOf(mv), {}};
            continue;
        }
        double raw = 0;
        std::string text;
        if (connected) {
            // An unparsable reply keeps the setting as it is.
            if (!ReadRowFromInstrument(row, raw, text)) continue;
        } else {
            ReadRowFromIni(*ini, row, raw, text, bad);
        }
        PutRaw(row, raw, text);
    }
    // Interval and curve are applied once, after the loop, in a single call.
    CalInterval_ = interval;
    CalCurveText_ = curve;
    if (CalCurve_) CalCurve_->SetTimebaseCalCurve(interval, curve);
    // All ini problems are reported together in one message.
    if (!bad.empty()) Message(bad, remote);
    // The settings now match their source, so both sets count as stored and the store commands are
    // disabled.
    Flash_.SetCalibrChanged(false);
    Flash_.SetAdjustChanged(false);
    if (Flash_.CalibrStoreAll) Flash_.CalibrStoreAll->SetDisabled(true);
    if (Flash_.AdjustStoreAll) Flash_.AdjustStoreAll->SetDisabled(true);
    if (TTutorial* sim = Shell_.Simulator()) sim->DemoInit(connected);
}

void TCalibrAdjust::ReadSamplerCalibration() {
    // Re-reads only SRD1, SRD2 and the bridge pairs from the instrument; all other rows are
    // untouched.
    if (!Connected() || Raws_.empty()) return;
    {
        // The block ends Reading_ before marking the calibration set as changed, since these
        // values are not yet stored.
        const TResetOnExit<bool> reading(Reading_, false);
        Reading_ = true;
        const auto& table = Table();
        for (std::size_t i = 0; i < table.size(); ++i) {
            const TAdjustValue& v = table[i];
            const int row = static_cast<int>(i);
            double raw = 0, minus = 0;
            std::string text;
            if (v.Key == "SRD1" || v.Key == "SRD2") {
                if (ReadRowFromInstrument(row, raw, text)) PutRaw(row, raw, text);
            } else if (v.Conversion == TRawConversion::BridgePlus) {
                const int minusRow = RowOf("MinusD", v.Channel);
                if (!ReadRowFromInstrument(row, raw, text) || !ReadRowFromInstrument(minusRow, minus, text)) continue;
                double bridge = 0, balance = 0;
                BridgeFromRaw(static_cast<std::int64_t>(raw), static_cast<std::int64_t>(minus), bridge, balance);
                const TAdjustValue& mv = table[static_cast<std::size_t>(minusRow)];
                if (auto* e = dynamic_cast<TEditHandler*>(SettingOf(v))) e->SetValue(bridge);
                if (auto* e = dynamic_cast<TEditHandler*>(SettingOf(mv))) e->SetValue(balance);
                Raws_[i] = {true, raw, ValueOf(v), {}};
                Raws_[static_cast<std::size_t>(minusRow)] = {true, minus, ValueOf(mv), {}};
            }
        }
    }
    Mark(TAdjustSet::Calibration);
}

// ------------------------------------------------------------------------------------------- storing

std::int64_t TCalibrAdjust::RawForStore(int row) const {
    const TAdjustValue& v = Table()[static_cast<std::size_t>(row)];
    const TRaw& r = Raws_[static_cast<std::size_t>(row)];
    const double value = ValueOf(v);
    // A value read and not changed since goes back as the very number read.
    if (r.Valid && r.Value == value) return static_cast<std::int64_t>(r.Raw);
    if (v.Conversion == TRawConversion::BridgePlus || v.Conversion == TRawConversion::BridgeMinus) {
        const int plusRow = RowOf("PlusD", v.Channel), minusRow = RowOf("MinusD", v.Channel);
        const double bridge = ValueOf(Table()[static_cast<std::size_t>(plusRow)]);
        const double balance = ValueOf(Table()[static_cast<std::size_t>(minusRow)]);
        return v.Conversion == TRawConversion::BridgePlus ? PlusDFromSettings(bridge, balance)
                                                          : MinusDFromSettings(bridge, balance);
    }
    return SettingToRaw(v.Conversion, value);
}

void TCalibrAdjust::WriteRowToIni(TMyIniFile& ini, int row) {
    const TAdjustValue& v = Table()[static_cast<std::size_t>(row)];
    const std::string section = ini.Section(v);
    // Sampler rows come from the cached interval and curve, GainFix is written as "HIGH" for item
    // 0 and "LOW" otherwise, Real rows as floats, and all other rows as raw numbers.
    switch (v.Conversion) {
        case TRawConversion::SmplInterval: ini.WriteInteger(section, v.Key, CalInterval_); break;
        case TRawConversion::SmplCurve: ini.WriteString(section, v.Key, CalCurveText_); break;
        case TRawConversion::GainFix: ini.WriteString(section, v.Key, ValueOf(v) == 0 ? "HIGH" : "LOW"); break;
        case TRawConversion::Real: ini.WriteFloat(section, v.Key, ValueOf(v)); break;
        default: ini.WriteInteger(section, v.Key, RawForStore(row)); break;
    }
}

void TCalibrAdjust::StoreAdjustmentValues(int set, bool remote) {
    if (Raws_.empty()) return;
    if (Connected()) {
        // The values are in the instrument already: it only writes them to its flash.
        const std::int32_t reply = Shell_.Link()->QueryInt(set == 1 ? "Calibr:AdjStore" : "Calibr:Store", 1500);
        if (reply != 3) Message("Stored only into FAT " + std::to_string(reply), remote);
        return;
    }
    // Offline, the values go to the ini section for the set; unlike reading, rows are not filtered
    // by model line.
    const bool second = SecondLine();
    TMyIniFile ini(std::filesystem::path(Shell_.Folders.InstallFolder) / kCalibrImitFileName,
                   AdjustSectionPrefix(second, set == 1));
    const auto& table = Table();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TAdjustValue& v = table[i];
        if (v.Option && !(Options() & v.Option)) continue;
        if (!IsSmpl(v) && !SettingOf(v)) continue;
        WriteRowToIni(ini, static_cast<int>(i));
    }
    try {
        // A failure writing the file is reported rather than propagated.
        ini.UpdateFile();
    } catch (const std::exception& e) {
        Message(e.what(), remote);
    }
}

// --------------------------------------------------------------------------------------------- close

void TCalibrAdjust::AddUnstoredValues(TUnstoredValues& values) const {
    // Each flag is ORed in, so several contributors combine and none clears another's flag.
    values.AdjustmentModified = values.AdjustmentModified || Flash_.AdjustChanged();
    values.CalibrationModified = values.CalibrationModified || Flash_.CalibrChanged();
    values.AdjustAccessGranted = values.AdjustAccessGranted || Shell_.AdjustAccessGranted;
}

// As the store commands do: a stored set is no longer modified (storing the adjustment set covers both).
void TCalibrAdjust::StoreValues(bool adjustment) {
    StoreAdjustmentValues(adjustment ? 1 : 0);
    if (adjustment) Flash_.SetAdjustChanged(false);
    // The calibration flag is cleared in both cases.
    Flash_.SetCalibrChanged(false);
}

}  // namespace vt
