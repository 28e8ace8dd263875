/*
 * Builds the screen-colour settings in the command tree and links their changes to the scope
 * display. CreateColorHandlers adds one integer colour edit per screen element, registers each
 * with the display's colour store and chains histicon recolouring onto the tree's deferred-change
 * hook. CreateColorSettings adds the element choice, the transparency edit, the set-on-top and
 * default-colour commands, and the colour-grade edits. A colour change reapplies that element's
 * layer colour, redraws the top and bottom text, frees the marker layers, recolours the source
 * switches and, for the chosen element, resyncs the transparency. RefreshColorSettings repeats the
 * transparency, histicon and grade-level steps for a fresh panel.
 */
#include "display/ColorSettings.h"

#include <algorithm>
#include <string>

#include "acq/SignalSources.h"
#include "core/CommandTree.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "display/ColorSettingKeys.h"
#include "display/DisplayPanel.h"
#include "display/DisplaySettings.h"
#include "display/ScopeDisplayServices.h"
#include "display/ScreenColors.h"

namespace vt {

namespace {

// Setting n (1..5) of the colour grades.
const TIntKey& GradeKey(int n) { return ColorKeys.Grade[static_cast<std::size_t>(n - 1)]; }

// Asked at each change: the tree outlives the display services.
TScopeDisplayServices* ScopeDisplay(TShell& shell) { return dynamic_cast<TScopeDisplayServices*>(&shell.Display()); }

// Looks up the handler made for a key, typed by the key's handler type H so callers can read or
// set it directly; callers treat a null result as "not created" and skip their step.
template <class H, class V>
H* Find(TShell& shell, const TSettingKey<H, V>& key) {
    return FindSetting(shell.CommandTree(), key);
}

// The source choices show their items in the source colours.
void RecolourSourceChoices(TSpider& node) {
    // Depth-first over the whole tree, recursing into child nodes, so source switches at any depth
    // take the new colours.
    for (int i = 0; i < node.Count(); ++i) {
        const TSpider::TEntry& e = node.Entry(i);
        if (auto* h = dynamic_cast<TSourceSwHandler*>(e.Handler.get())) h->UpdateMyColors();
        if (e.Child) RecolourSourceChoices(*e.Child);
    }
}

// Runs the histicon recolouring now, or once at the end of the settings load under way.
void RequestHisticonRecolour(TShell& shell, TScreenColors& colors) {
    TCommandTree* tree = shell.CommandTree();
    // During a load only the pending flag is set; the OnDeferredSettingsChange hook installed by
    // CreateColorHandlers does the recolouring afterwards.
    if (tree && tree->SettingsLoading()) {
        tree->SetDeferredChangePending();
        return;
    }
    // RecolourHisticons is an optional callback; when it is empty nothing is recoloured.
    if (colors.RecolourHisticons) colors.RecolourHisticons();
}

// Declared ahead because ColorChanged calls both and they are defined below it.
int ChosenElement(TShell& shell);
void ColorItemStep(TShell& shell, TScreenColors& colors);

void ColorChanged(TShell& shell, int element) {
    TScopeDisplayServices* scope = ScopeDisplay(shell);
    // When the shell's display is not a TScopeDisplayServices, a colour change has nothing to
    // apply.
    if (!scope) return;
    TScopeDisplayServices& display = *scope;
    display.ApplyLayerColor(element);
    TDisplayServices& services = shell.Display();
    services.TopTextUpdateAll();
    // The second argument is true when acquisition is not running.
    services.TopTextShowAcqState(ChannelIndex1, !display.AcquisitionRunning());
    services.ClearBottomText();
    // The marker feature makes them again in the new colours.
    if (TScopeCRT* panel = display.Panel()) {
        panel->FreeMarkerLayer(1);
        panel->FreeMarkerLayer(2);
    }
    if (TCommandTree* tree = shell.CommandTree()) RecolourSourceChoices(tree->Root());
    // The transparency shown is the chosen element's.
    if (element == ChosenElement(shell)) ColorItemStep(shell, display.Colors());
    RequestHisticonRecolour(shell, display.Colors());
}

int ChosenElement(TShell& shell) {
    const auto* item = Find(shell, ColorKeys.Item);
    // A radio index outside the element range is clamped, so -1 gives element 0; without the item
    // handler element 0 is used.
    return item ? std::clamp(item->GetItemIndex(), 0, ScreenElementCount - 1) : 0;
}

// The transparency follows the chosen element's opacity; an opaque element has none to edit.
void ColorItemStep(TShell& shell, TScreenColors& colors) {
    auto* transparency = Find(shell, ColorKeys.Transparency);
    if (!transparency) return;
    // b is the colour's top byte, capped at 100. A zero b disables the edit and shows 0; otherwise
    // the edit shows 100 - b, so a top byte of 70 shows transparency 30.
    const std::uint32_t b = std::min<std::uint32_t>(colors.ColorValue(ChosenElement(shell)) >> 24, 100);
    transparency->SetDisabled(b == 0);
    transparency->SetValue(b == 0 ? 0 : 100 - b);
}

// Only the side menu edits the opacity: a command that sets the transparency changes no colour.
void TransparencyStep(TShell& shell, TScreenColors& colors, TIntEditHandler& transparency) {
    // Acts only on enabled edits changed from the side menu (wcvSwitcher).
    if (transparency.IsDisabled() || transparency.GetWhoChangedRaw() != wcvSwitcher) return;
    const int element = ChosenElement(shell);
    TIntEditHandler* colour = colors.ColorHandler(element);
    if (!colour) return;
    // Keeps the 24 RGB bits and writes 100 - transparency into the top byte: transparency 30
    // stores 70 there, which ColorItemStep reads back as 30.
    const std::uint32_t rgb = colors.ColorValue(element) & 0x00FFFFFFu;
    colour->SetValue(static_cast<double>(rgb | (static_cast<std::uint32_t>(100 - transparency.GetValue()) << 24)));
}

// Changes inside one settings load: the deferred steps run once at its end.
template <class F>
void InOneLoad(TShell& shell, F&& changes) {
    TCommandTree* tree = shell.CommandTree();
    // Without a tree the changes are not run at all.
    if (!tree) return;
    tree->BeginSettingsLoad();
    try {
        changes();
    } catch (...) {
        tree->AbortSettingsLoad();
        throw;
    }
    tree->EndSettingsLoad();
}

void SetDefaultColor(TScreenColors& colors, int element) {
    // An element without a colour handler is left unchanged.
    if (TIntEditHandler* h = colors.ColorHandler(element))
        h->SetValue(ScreenElements()[static_cast<std::size_t>(element)].DefaultColor);
}

}  // namespace

void CreateColorHandlers(TShell& shell, TScopeDisplayServices& display) {
    TCommandTree* tree = shell.CommandTree();
    if (!tree) return;
    TScreenColors& colors = display.Colors();
    // Colour edits span 0..MaxColorValue, with a coarse step of 4095 and a fine step of 1.
    TEditConfig config{.Minimum = 0, .Default = 0x555555, .Maximum = MaxColorValue, .CoarseStep = 4095,
                       .CoarseKind = skGrid, .FineStep = 1, .FineKind = skGrid};
    for (int e = 0; e < ScreenElementCount; ++e) {
        TIntEditHandler& h = tree->Root().AddIntEditHandler(
            ColorKeys.Element[static_cast<std::size_t>(e)],
            {.Config = config,
             .AfterChange = [&shell, e](THandler&) { ColorChanged(shell, e); }});
        colors.SetColorHandler(e, &h);
    }
    tree->SetColorSettings(&colors);
    // The previous hook is kept and called first, so earlier users of the deferred change still
    // run before the histicons are recoloured.
    auto previous = std::move(tree->OnDeferredSettingsChange);
    tree->OnDeferredSettingsChange = [previous = std::move(previous), &shell] {
        if (previous) previous();
        if (TScopeDisplayServices* scope = ScopeDisplay(shell); scope && scope->Colors().RecolourHisticons)
            scope->Colors().RecolourHisticons();
    };
}

void CreateColorSettings(TShell& shell) {
    TCommandTree* tree = shell.CommandTree();
    if (!tree) return;
    TSpider& root = tree->Root();
    std::string items;
    // Comma-separated mnemonics with no leading comma; item index equals element index, which
    // ChosenElement relies on.
    for (int e = 0; e < ScreenElementCount; ++e) items += (e == 0 ? "" : ",") + ElementColorMnemonic(e);
    root.AddRadioHandler(ColorKeys.Item, {.Items = items, .AfterChange = [&shell](THandler&) {
                                             if (TScopeDisplayServices* scope = ScopeDisplay(shell))
                                                 ColorItemStep(shell, scope->Colors());
                                         }});
    root.AddRightCommandHandler("Shadow:SetOnTop", [&shell](THandler&) {
        const int slot = ScreenElements()[static_cast<std::size_t>(ChosenElement(shell))].Slot;
        TScopeDisplayServices* scope = ScopeDisplay(shell);
        // Elements whose slot is SlotCount or more are never raised.
        if (TScopeCRT* panel = scope ? scope->Panel() : nullptr; panel && slot < SlotCount) panel->SetOnTop(slot);
    });
    // Transparency runs 0..99 with a default of 50; its AfterChange writes the opacity back into
    // the chosen colour.
    root.AddIntEditHandler(ColorKeys.Transparency,
                           {.Config = {.Minimum = 0, .Default = 50, .Maximum = 99, .CoarseStep = 10, .CoarseKind = skGrid,
                                       .FineStep = 1, .FineKind = skGrid},
                            .AfterChange = [&shell](THandler& h) {
                                if (TScopeDisplayServices* scope = ScopeDisplay(shell))
                                    TransparencyStep(shell, scope->Colors(), static_cast<TIntEditHandler&>(h));
                            }});
    root.AddRightCommandHandler("Displ:DefaultClr:Current", [&shell](THandler&) {
        if (TScopeDisplayServices* scope = ScopeDisplay(shell))
            InOneLoad(shell, [&] { SetDefaultColor(scope->Colors(), ChosenElement(shell)); });
    });
    root.AddRightCommandHandler("Displ:DefaultClr:All", [&shell](THandler&) {
        if (TScopeDisplayServices* scope = ScopeDisplay(shell))
            InOneLoad(shell, [&] {
                for (int e = 0; e < ScreenElementCount; ++e) SetDefaultColor(scope->Colors(), e);
            });
    });
    // Setting n drives grade level GradeCount + 1 - n; with five grades, setting 2 drives level 4.
    for (int n = 1; n <= GradeCount; ++n)
        root.AddIntEditHandler(
            GradeKey(n),
            {.Config = {.Minimum = 0, .Default = 0x808080, .Maximum = 0xFFFFFF, .CoarseStep = 1, .CoarseKind = skGrid,
                        .FineStep = 1, .FineKind = skGrid},
             .AfterChange = [&shell, n](THandler& h) {
                 // Setting 1 is grade 5, the densest hits.
                 TScopeDisplayServices* scope = ScopeDisplay(shell);
                 if (TScopeCRT* panel = scope ? scope->Panel() : nullptr)
                     panel->SetGradeLevel(GradeCount + 1 - n, TColor(static_cast<std::uint32_t>(static_cast<TIntEditHandler&>(h).GetValue())));
                 // The side menu repaints its grade samples when the enabling runs.
                 if (TDisplaySettings* settings = scope ? scope->Settings() : nullptr) settings->Enabling();
             }});
    // Resets every grade edit to its key's Start, the matching InitialGradeColors entry, inside
    // one load.
    root.Add(ColorKeys.GradeDefaults, std::make_unique<TRightCommandHandler>([&shell](THandler&) {
        InOneLoad(shell, [&] {
            for (int n = 1; n <= GradeCount; ++n)
                if (auto* h = Find(shell, GradeKey(n))) h->SetValue(GradeKey(n).Start);
        });
    }));
}

// Reapplies the transparency, the histicon colours and all grade levels from the current handler
// values, for a panel that has not had them yet.
void RefreshColorSettings(TShell& shell, TScopeDisplayServices& display) {
    ColorItemStep(shell, display.Colors());
    RequestHisticonRecolour(shell, display.Colors());
    if (TScopeCRT* panel = display.Panel())
        for (int n = 1; n <= GradeCount; ++n)
            if (const auto* h = Find(shell, GradeKey(n)))
                panel->SetGradeLevel(GradeCount + 1 - n, TColor(static_cast<std::uint32_t>(h->GetValue())));
}

}  // namespace vt
