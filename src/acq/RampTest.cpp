/*
 * Builds the command-tree handlers for the ramp test and DAC ramp service settings and sends the
 * stand sampler settings to the instrument. Each RampTest and DAC handler forwards its new value
 * over the shell's link as an on/off or integer command, and sends nothing when there is no link.
 * FillRows queues the two builders on the registration rows and the DAC select builder on the late
 * registration row; that builder's item list depends on the instrument identity. A change of the
 * DAC select is checked by a query, and the instrument may take the choice back. At program end a
 * connected instrument gets the stand sampler settings reset to normal operation and sent again.
 */
#include "acq/RampTest.h"

#include <array>
#include <cmath>
#include <string>

#include "core/CommandTree.h"
#include "core/EditHandlers.h"
#include "core/Shell.h"
#include "link/AdjustmentCommands.h"
#include "link/InstrumentIdentity.h"
#include "link/InstrumentLink.h"

namespace vt {

namespace {

// Passed as FormatMode to every editor that Numeric builds.
constexpr int ExponentMode = 3;
constexpr const char* CyrillicA = "\u0410";
constexpr double JitterNone = 5e-14;  // the stand's "no jitter" value

// The parameter order is minimum, default, maximum. The integer helpers below take maximum before
// default and pass them on in this order. Both the coarse and the fine step are of grid kind.
TEditConfig Numeric(double minimum, double def, double maximum, double coarse, double fine, double resolution,
                    const char* units, int digits) {
    return {.Minimum = minimum, .Default = def, .Maximum = maximum, .CoarseStep = coarse, .CoarseKind = skGrid,
            .FineStep = fine, .FineKind = skGrid, .Resolution = resolution, .Units = units,
            .FormatMode = ExponentMode, .Digits = digits};
}

// The service stands' settings ("RampTest:", "RampDAC:", "TestSbor:"), read by nothing else.
struct TRampTestKeys {
    TChoiceKey Operat{"RampTest:Operat", 0};  // write, read
    TChoiceKey Mode{"RampTest:Mode", 0};      // cycle, manual
    TIntKey Address{"RampTest:Address", 0};
    TIntKey Data{"RampTest:Data", 0};
    TIntKey Delay{"RampTest:Delay", 0};  // us
    TOnOffKey IncAddress{"RampTest:IncAddress", false};
    TOnOffKey IncData{"RampTest:IncData", false};
    TChoiceKey DacRampLen{"RampDAC:RampLen", 2};    // 128, 256, 512, 1024
    TChoiceKey DacStepHigh{"RampDAC:StepHigh", 4};  // 1, 4, 16, 64, 256
    TIntKey DacInitData{"RampDAC:InitData", 0};
    TIntKey DacDelay{"RampDAC:Delay", 0};  // us
    TChoiceKey DacMode{"RampDAC:Mode", 0};  // cycle, manual
    TChoiceKey DacSelect{"RampDAC:Select", 0};
    std::array<TRealKey, 2> Srd{TRealKey{"TestSbor:SRD1", 0.03}, TRealKey{"TestSbor:SRD2", 0.03}};
    std::array<TRealKey, 2> BridgeVolt{TRealKey{"TestSbor:BridgeVolt1", 1.5}, TRealKey{"TestSbor:BridgeVolt2", 1.5}};
    std::array<TRealKey, 2> Balance{TRealKey{"TestSbor:Balance1", 0}, TRealKey{"TestSbor:Balance2", 0}};
    TRealKey Compens{"TestSbor:Compens", 0};
    TRealKey Razmah{"TestSbor:Razmah", 0};
};

// One shared instance. Its key names tie each handler below to its stored setting.
const TRampTestKeys RampTestKeys;

}  // namespace

void TRampTest::FillRows(TShell& shell) {
    // Each builder runs only when the shell has a command tree; otherwise that row registers
    // nothing.
    shell.Registration.Add(TRegistrationRow::CreateRampTestHandlers, [this](TShell& s) {
        if (TCommandTree* tree = s.CommandTree()) CreateRampTestHandlers(*tree);
    });
    shell.Registration.Add(TRegistrationRow::CreateRampDACHandlers, [this](TShell& s) {
        if (TCommandTree* tree = s.CommandTree()) CreateRampDACHandlers(*tree);
    });
    // Registered on the late row, apart from the two builders above: its item list reads the
    // instrument identity at the time it runs.
    shell.LateRegistration.Add(TLateRegistrationRow::CreateRampDACSelectHandler, [this](TShell& s) {
        if (TCommandTree* tree = s.CommandTree()) CreateRampDACSelectHandler(*tree);
    });
}

bool TRampTest::Connected() const {
    const TInstrumentLink* link = Shell_.Link();
    return link && link->IsInstrumentConnected();
}

void TRampTest::CreateRampTestHandlers(TCommandTree& tree) {
    TSpider& root = tree.Root();
    // Returns an AfterChange callback that turns the handler's state into a bool with isOn and
    // sends command with it. The command string is captured as a pointer, so string literals are
    // passed.
    const auto onOff = [this](const char* command, auto isOn) {
        return [this, command, isOn](THandler& h) {
            if (TInstrumentLink* link = Shell_.Link()) link->SendOnOffCommand(command, isOn(h));
        };
    };
    // Builds an integer editor from 0 to maximum with fine step 1, resolution 1 and five digits,
    // and sends the edited value after each change. For example, Address runs 0..65535 with
    // default 32768 and coarse step 256.
    const auto integer = [this, &root](const TIntKey& key, const char* command, double maximum, double def,
                                       double coarse) {
        root.AddIntEditHandler(key, {.Config = Numeric(0, def, maximum, coarse, 1, 1, "", 5),
                                     .AfterChange = [this, command](THandler& h) {
                                         if (TInstrumentLink* link = Shell_.Link())
                                             link->SendIntCommand(command, static_cast<TIntEditHandler&>(h).GetValue());
                                     }});
    };
    const TRampTestKeys& keys = RampTestKeys;
    const auto index = [](THandler& h) { return static_cast<TRadioSwHandler&>(h).GetItemIndex(); };
    // Read is item 1, so RampTest:ReadOp is sent on for Read and off for Write.
    root.AddRadioHandler(keys.Operat, {.Items = "Write,Read", .AfterChange = onOff("RampTest:ReadOp", [=](THandler& h) {
                                                 return index(h) == 1;
                                             })});
    // Here the sense is the other way round: Cycle is item 0, so RampTest:Cycle is on for Cycle
    // and off for Manual.
    root.AddRadioHandler(keys.Mode, {.Items = "Cycle,Manual", .AfterChange = onOff("RampTest:Cycle", [=](THandler& h) {
                                               return index(h) == 0;
                                           })});
    integer(keys.Address, "RampTest:Addr", 65535, 32768, 256);
    integer(keys.Data, "RampTest:Data", 65535, 32768, 256);
    // The delay in microseconds runs 0..100, with default 1 and coarse step 1.
    integer(keys.Delay, "RampTest:DelayUs", 100, 1, 1);
    const auto on = [](THandler& h) { return static_cast<TOnOffHandler&>(h).GetOn(); };
    root.AddOnOffHandler(keys.IncAddress, {.AfterChange = onOff("RampTest:IncAddress", on)});
    root.AddOnOffHandler(keys.IncData, {.AfterChange = onOff("RampTest:IncData", on)});
}

void TRampTest::CreateRampDACHandlers(TCommandTree& tree) {
    TSpider& root = tree.Root();
    // Sends the chosen item's text parsed as an integer, not its index: index 2 of
    // "128,256,512,1024" sends 512. std::stoll throws on non-numeric text; every item here is
    // digits.
    const auto itemValue = [this](const char* command) {
        return [this, command](THandler& h) {
            const auto& radio = static_cast<TRadioSwHandler&>(h);
            if (TInstrumentLink* link = Shell_.Link())
                link->SendIntCommand(command, std::stoll(radio.Items()[static_cast<std::size_t>(radio.GetItemIndex())]));
        };
    };
    const TRampTestKeys& keys = RampTestKeys;
    root.AddRadioHandler(keys.DacRampLen, {.Items = "128,256,512,1024", .AfterChange = itemValue("RampTest:DAC:RampLen")});
    root.AddRadioHandler(keys.DacStepHigh, {.Items = "1,4,16,64,256", .AfterChange = itemValue("RampTest:DAC:StepHigh")});
    const auto integer = [this, &root](const TIntKey& key, const char* command, double maximum, double def,
                                       double coarse) {
        root.AddIntEditHandler(key, {.Config = Numeric(0, def, maximum, coarse, 1, 1, "", 5),
                                     .AfterChange = [this, command](THandler& h) {
                                         if (TInstrumentLink* link = Shell_.Link())
                                             link->SendIntCommand(command, static_cast<TIntEditHandler&>(h).GetValue());
                                     }});
    };
    integer(keys.DacInitData, "RampTest:DAC:InitData", 65535, 32768, 256);
    integer(keys.DacDelay, "RampTest:DAC:DelayUs", 100, 1, 1);
    root.AddRadioHandler(keys.DacMode, {.Items = "Cycle,Manual", .AfterChange = [this](THandler& h) {
                                              if (TInstrumentLink* link = Shell_.Link())
                                                  link->SendOnOffCommand("RampTest:DAC:Cycle",
                                                                         static_cast<TRadioSwHandler&>(h).GetItemIndex() == 0);
                                          }});
    // These editors have no AfterChange, so their values are kept in their settings and nothing is
    // sent to the link from here.
    const auto bench = [&root](const TRealKey& key, double minimum, double def, double maximum, double coarse,
                               double fine, double resolution, const char* units) {
        root.AddDoubleEditHandler(key, {.Config = Numeric(minimum, def, maximum, coarse, fine, resolution, units, 5)});
    };
    // One editor per channel for each of Srd, BridgeVolt and Balance. Srd's unit text is
    // CyrillicA.
    for (const TRealKey& srd : keys.Srd) bench(srd, 0.0001, 0.015, 0.03, 0.0025, 0.0001, 5e-5, CyrillicA);
    for (const TRealKey& bridge : keys.BridgeVolt) bench(bridge, 1, 2, 3, 0.025, 0.001, 0.0001, "V");
    for (const TRealKey& balance : keys.Balance) bench(balance, -0.5, 0, 0.5, 0.025, 0.001, 0.0001, "V");
    bench(keys.Compens, -1, 0, 1, 0.025, 0.001, 0.0001, "V");
    bench(keys.Razmah, -0.2, 0, 0.2, 0.025, 0.001, 0.0001, "V");
}

void TRampTest::CreateRampDACSelectHandler(TCommandTree& tree) {
    const TInstrumentIdentityUnit* identity = Shell_.Identity();
    // Items 0..16, plus 17 and 18 when the identity's ModelType is 8. Without an identity the list
    // stays at 17 items.
    std::string items = "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";
    if (identity && identity->Identity.ModelType == 8) items += ",17,18";
    // Select_ is kept so that SelectChanged can read the chosen index and put back the one the
    // instrument accepted.
    Select_ = &tree.Root().AddRadioHandler(
        RampTestKeys.DacSelect, {.Items = items, .Replace = true, .AfterChange = [this](THandler&) { SelectChanged(); }});
}

void TRampTest::SelectChanged() {
    // Without an instrument every query answers 0: the choice would always fall back to 0.
    if (TakingBack_ || !Connected()) return;
    const int index = Select_->GetItemIndex();
    // The instrument answers with the index it accepted. A failed query, or the same index, leaves
    // the choice as the user set it.
    const std::int32_t accepted = Shell_.Link()->QueryIntParam("RampTest:DAC:Select", index);
    if (accepted == QueryFailedInt || accepted == index) return;
    // TakingBack_ makes any SelectChanged reached while the accepted index is written back return
    // at once, so the query is not repeated.
    TakingBack_ = true;
    Select_->SetItemIndex(accepted);
    TakingBack_ = false;
    // The calibration's fine time base is updated only after the instrument has replaced the
    // choice with a different index.
    if (Calibration_) Calibration_->UpdateFineTB();
}

// ------------------------------------------------------------------------------------- the stand

void TRampTest::ProgramEnded(TShell&) {
    // Without a connected instrument nothing is reset or sent.
    if (Connected()) SetStandSamplerModes(true);
}

void TRampTest::SetStandSamplerModes(bool reset) {
    TInstrumentLink* link = Shell_.Link();
    if (!link) return;
    link->BreakAcquisition(false);
    TStandSampler& stand = Shell_.StandSampler;
    // Reset is normal operation: with strobe and linearization, without the sampler timebase and jitter.
    if (reset) stand = TStandSampler{};
    // A jitter equal to the no-jitter value, within 1e-16, is stored as 0 before it is sent.
    if (std::fabs(stand.Jitter - JitterNone) < 1e-16) stand.Jitter = 0;
    const TInstrumentIdentityUnit* identity = Shell_.Identity();
    // Both versions are needed: software at least 3.7.4 and FPGA at least 0.3.
    const bool versions = identity && IsVersionAtLeast(identity->Identity.SWVersion, {3, 7, 4}) &&
                          IsVersionAtLeast(identity->Identity.FPGAVersion, {0, 3});
    // A connected instrument below those versions gets none of these commands; with no instrument
    // connected they still go to the link.
    if (versions || !link->IsInstrumentConnected()) {
        // Strobe and linearization are sent negated: WITHOUTSTROBE is on when Strobe is false.
        link->SendOnOffCommand("STENDSAMPL:WITHOUTSTROBE", !stand.Strobe);
        link->SendOnOffCommand("STENDSAMPL:SMPLTBON", stand.SamplerTimebase);
        link->SendOnOffCommand("STENDSAMPL:WITHOUTLINEAR", !stand.Linearization);
        link->SendFloatCommand("STENDSAMPL:SMPLTBJTR", false, stand.Jitter);
    }
}

}  // namespace vt
