/*
 * Builds the mask-test side menu and the feature that serves it. The form has six page slots, but
 * slot 2 is never created, and Page and SetTopPanel send page 2 to page 1. The pages are the main
 * test page (1), run-until and actions (3), creating a mask (4), automask (5) and the mask editor
 * (6). Buttons act on the TMaskTest of the serial services when those are TScopeSerialServices,
 * and UpdateMenu enables the buttons from the mask's polygons and selection. The feature attaches
 * to the side menus as the mask test's view, runs the standard-mask picker and the store dialog
 * modally with undo on cancel, and refreshes the mask forms on both sides.
 */
#include "ui/menus/MaskMenu.h"

#include <QGuiApplication>
#include <QScreen>
#include <filesystem>
#include <string>

#include "acq/MainCommands.h"

#include "core/DisplaySettingKeys.h"
#include "core/Handlers.h"
#include "core/MenuKinds.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "core/UndoBuffer.h"
#include "core/UserServices.h"
#include "serial/ScopeSerialServices.h"
#include "serial/SerialSettingKeys.h"
#include "ui/controls/ButtonSwitchers.h"
#include "ui/controls/CommandSwitchers.h"
#include "ui/controls/EditSwitcher.h"
#include "ui/controls/SourceSwitcher.h"
#include "ui/dialogs/StdMaskForm.h"
#include "ui/dialogs/StdMaskStoreForm.h"
#include "ui/menus/MenuPageLayout.h"

namespace vt {

namespace {

constexpr int FirstTop = 18;
// The Create Mask page, the page Back leads to from the editor and the page used when opening the
// editor is refused.
constexpr int CreatePage = 4;
// The description and the pattern are separated by "|", in the form the file dialogs receive.
constexpr const char* MaskFilter = "Mask file (*.pcm)|*.pcm";
// "# OF" by the run limit: its caption's language key and its setting.
constexpr std::array<std::pair<const char*, const char*>, 4> Counts{
    {{"NOFFAILEDWFM", "FailWfms"}, {"NOFFAILEDSMPL", "FailSmpls"}, {"NOFWAVEFORMS", "NWfms"}, {"NOFSAMPLES", "NSamples"}}};

// Adopted without a setting, so the button acts only through the handler that on() attaches.
TRC_RightPassiveCommandSwitcher* Passive(TPageStacker& page, QWidget* parent, const char* name, const QString& caption) {
    return page.Adopt(new TRC_RightPassiveCommandSwitcher(parent), name, caption);
}

// A choice placed first and filled after, so its buttons are laid out in the room it takes.
TRC_RadioSwitcher* Choice(TPageStacker& page, const char* name, const QString& caption, const char* mnemonic,
                          const QStringList& items, int columns = 1) {
    // Rows are rounded up: 5 items in 1 column need 5 rows, and 2 items in 2 columns need 1 row.
    const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
    auto* sw = page.Add<TRC_RadioSwitcher>(name, caption, mnemonic, TPageStacker::ButtonsHeight(rows));
    if (columns != 1) sw->SetColumns(columns);
    sw->SetItems(items);
    return sw;
}

// The chosen file's full name without its extension, in the dialog's folder when it names none.
std::string ChosenStem(const TSaveDialogRequest& request) {
    // For example, Name "m/a.pcm" gives "m/a"; Name "a.pcm" with Folder "F/" gives "F/a". Folder
    // is prefixed as it is, so it must end in a separator.
    const std::filesystem::path p(request.Name);
    const std::string folder = p.has_parent_path() ? p.parent_path().string() + "/" : request.Folder;
    return folder + p.stem().string();
}

}  // namespace

TMask_Form::TMask_Form(TSideMenus& menus, QWidget* mainWindow, TShell& shell, TMaskMenuFeature& feature)
    : TSideMenuForm(menus, mainWindow), Shell_(shell), Feature_(feature) {
    setObjectName(QStringLiteral("Mask_Form"));
    const auto follow = [this](TRC_Switcher&) { UpdateMenu(); };
    // Wraps a function without arguments as a switcher's update handler; the function is moved
    // into the handler.
    const auto on = [](TRC_Switcher* sw, std::function<void()> f) {
        sw->SetOnUpdateMe([f = std::move(f)](TRC_Switcher&) { f(); });
    };

    TRC_RightMenuPanel* p = Pages_[0] = NewMenuPage(this, "rmpMaskMain", QStringLiteral("Mask Test"), "Mask");
    {
        TPageStacker page(*p, FirstTop);
        on(Passive(page, p, "swCreateMask", QStringLiteral("Create Mask...")), [this] {
            // The Test switch is turned off before the Create Mask page is shown.
            if (auto* test = FindSettingAs<TOnOffHandler>(Shell_.CommandTree(), MaskKeys.Test)) test->SetOn(false);
            SetTopPanel(CreatePage);
        });
        page.Adopt(new TRC_RightCommandSwitcher(p), "swEraseMask", QStringLiteral("Erase Mask"), ":Mask:EraseMask");
        page.Adopt(PageButton(p, 3), "swRunUntilAction", QStringLiteral("Run Until/Action..."));
        // The two channels are laid out in two columns, so the choice takes one row.
        Choice(page, "rswCompareWith", QStringLiteral("Compare with"), "CompareWith", {"Ch1", "Ch2"}, 2);
        page.Add<TRC_OnOffSwitch>("oswTest", QStringLiteral("Test"), "Test");
    }

    // Pages_[1] is never filled; page 3 lives in Pages_[2].
    p = Pages_[2] = NewMenuPage(this, "rmpRunUntil_Actions", QStringLiteral("Run Until/Action"), "Mask");
    {
        TPageStacker page(*p, FirstTop);
        Choice(page, "rswRunUntil", QStringLiteral("Run Until"), "RunUntil",
               {"Stop / Single", "Failed Wfms", "Failed Samples", "Waveforms", "Samples"})
            ->SetOnUpdateMe(follow);
        // Starts on the failed-waveform count; UpdateMenu retargets it from RunUntil.
        Count_ = page.Edit("edswNOf", QStringLiteral("# OF"), Counts[0].second);
        auto* action = page.Add<TRC_CheckSwitcher>("cswAction", QStringLiteral("Select Action"), "Action",
                                                   TPageStacker::ButtonsHeight(2));
        action->SetItems({"Beep", "Save"});
        page.Adopt(PageButton(p, 1), "swBackRunUntil", QStringLiteral("Back"));
    }

    p = Pages_[3] = NewMenuPage(this, "rmpCreateMask", QStringLiteral("Create Mask"), "Mask");
    {
        TPageStacker page(*p, FirstTop);
        on(Passive(page, p, "swStandardMask", QStringLiteral("Standard Mask...")), [this] {
            // Nothing happens when the feature has no picker hook; the feature's constructor
            // installs it.
            if (Feature_.StandardMaskPicker) Feature_.StandardMaskPicker(parentWidget());
        });
        page.Adopt(PageButton(p, 5), "swAutomask", QStringLiteral("Automask..."));
        on(Passive(page, p, "swEditMask", QStringLiteral("Edit Mask...")), [this] {
            // The editor page is shown first, and then the mask is put into editing, if there is a
            // mask.
            SetTopPanel(6);
            if (TMaskTest* mask = Mask()) mask->EnterEditing();
        });
        on(Passive(page, p, "swRecallUserMask", QStringLiteral("Recall User Mask")), [this] { RecallUserMaskClick(); });
        on(Passive(page, p, "swSaveUserMask", QStringLiteral("Save User Mask")), [this] { SaveUserMaskClick(); });
        on(Passive(page, p, "swSaveMaskAsStd", QStringLiteral("Save Mask As Std")), [this] {
            if (Feature_.StoreAsStandard) Feature_.StoreAsStandard(parentWidget());
        });
        page.Adopt(PageButton(p, 1), "swBackCreate", QStringLiteral("Back"));
    }

    p = Pages_[4] = NewMenuPage(this, "rmpAutomask", QStringLiteral("Automask"), "Automask");
    {
        TPageStacker page(*p, FirstTop);
        page.Add<TRC_SignalSourceSwitcher>("sswSource", QStringLiteral("Source"), "Source");
        Choice(page, "rswUnits", QStringLiteral("Units"), "Unit", {"Division", "Current"});
        page.Edit("edswDeltaX", QStringLiteral("DELTA X"), "DeltaX");
        page.Edit("edswDeltaY", QStringLiteral("DELTA Y"), "Deltay");
        page.Adopt(new TRC_RightCommandSwitcher(p), "swBuildAutomask", QStringLiteral("Build Automask"),
                   ":Automask:BuildAMask");
        page.Adopt(PageButton(p, CreatePage), "swBackAutomask", QStringLiteral("Back"));
    }

    p = Pages_[5] = NewMenuPage(this, "rmpEditMask", QStringLiteral("Edit Mask"), "Mask");
    {
        TPageStacker page(*p, FirstTop);
        on(Passive(page, p, "swAddPoint", QStringLiteral("Add Point")), [this] {
            if (TMaskTest* mask = Mask()) mask->EditAddPoint();
        });
        on(Passive(page, p, "swDeletePoint", QStringLiteral("Delete Point")), [this] {
            if (TMaskTest* mask = Mask()) mask->EditDeletePoint();
        });
        on(Passive(page, p, "swAddPolygon", QStringLiteral("Add Polygon")), [this] {
            if (TMaskTest* mask = Mask()) mask->EditAddPolygon();
        });
        on(Passive(page, p, "swDeletePolygon", QStringLiteral("Delete Polygon")), [this] {
            if (TMaskTest* mask = Mask()) mask->EditDeletePolygon();
        });
        on(Passive(page, p, "swDeleteMask", QStringLiteral("Delete Mask")), [this] {
            if (TMaskTest* mask = Mask()) mask->DeleteMask();
        });
        // Leaves the editor through MaskEditBackClick, which also ends editing on the mask.
        on(Passive(page, p, "swBackEdit", QStringLiteral("Back")), [this] { MaskEditBackClick(); });
    }
    // Sets the initial enabled states and the count edit's target.
    UpdateMenu();
}

TMaskTest* TMask_Form::Mask() const {
    // Returns null when the serial services are not TScopeSerialServices; every caller checks the
    // result.
    auto* serial = dynamic_cast<TScopeSerialServices*>(&Shell_.Serial());
    return serial ? &serial->MaskTest() : nullptr;
}

TRC_RightMenuPanel* TMask_Form::Page(int page) const {
    // Page 2 and any number outside 1..6 map to page 1.
    if (page < 1 || page > 6 || page == 2) page = 1;
    return Pages_[static_cast<std::size_t>(page - 1)];
}

TRC_RightPassiveCommandSwitcher* TMask_Form::Button(const char* name) const {
    // Finds a passive button by its object name, or returns null, which the enable helper skips.
    return findChild<TRC_RightPassiveCommandSwitcher*>(QLatin1String(name));
}

void TMask_Form::UpdateMenu() {
    if (Updating_) return;
    // Set and cleared by hand, so nothing between the two assignments may return early.
    Updating_ = true;
    const TMaskTest* mask = Mask();
    const bool object = mask && mask->MaskObject();
    const int polygons = mask ? mask->PolygonCount() : 0;
    const TCurrentMask* current = mask ? &mask->Mask() : nullptr;
    // A polygon counts as selected only when its index lies inside the current polygon count.
    const bool selected = current && current->SelectedPolygon >= 0 && current->SelectedPolygon < polygons;
    const auto enable = [this](const char* name, bool on) {
        if (auto* b = Button(name)) b->setEnabled(on);
    };
    enable("swSaveUserMask", object);
    enable("swSaveMaskAsStd", object);
    enable("swDeleteMask", polygons > 0);
    // A polygon can be added only while fewer than MaskPolygonSlots exist.
    enable("swAddPolygon", polygons < MaskPolygonSlots);
    enable("swDeletePolygon", selected);
    enable("swAddPoint", selected && current->SelectedVertex >= 0);
    enable("swDeletePoint", selected && current->SelectedVertex >= 0);
    // For example, RunUntil 3 uses Counts[2] (NWfms, NOFWAVEFORMS); 0 and 1 both use Counts[0]; a
    // value such as 9 is clamped to 4 and uses NSamples.
    const int until = std::clamp(ReadSetting(Shell_.CommandTree(), SerialKeys.MaskRunUntil), 0, 4);
    const auto& count = Counts[static_cast<std::size_t>(until == 0 ? 0 : until - 1)];
    RetargetSwitcher(*Count_, count.second);
    Count_->SetCaption(QString::fromStdString(Shell_.LangStr(count.first)));
    Updating_ = false;
}

void TMask_Form::SetTopPanel(int page) {
    if (page < 1 || page > 6 || page == 2) page = 1;
    // The editor on the other side is left first, as its "Back" would.
    for (int side : {0, 1}) {
        // Only a mask form on either side, other than this one, that is showing the editor page is
        // told to leave it.
        TSideMenuForm* other = Menus().Form(side);
        if (other && other != this && other->MenuKind == mkMask && other->CurrentPage == MaskEditorPage)
            other->LeaveEditorPage();
    }
    if (CurrentPage == 0) {
        // Opening: the editor is never reopened, and without a mask only the pages that make one show.
        const TMaskTest* mask = Mask();
        const bool picker = Feature_.PickerOpen && Feature_.PickerOpen();
        // For example, page 6 without editing in progress becomes page 4; with no mask object, no
        // editing and the picker closed, page 3 becomes 1, while pages 1, 4 and 5 are kept.
        if (page == MaskEditorPage && !(mask && mask->Editing())) page = CreatePage;
        if (!(mask && (mask->MaskObject() || mask->Editing())) && !picker && page != 1 && page != CreatePage && page != 5)
            page = 1;
    }
    // The base class records the page actually shown after these changes.
    ShowPanel(Page(page));
    TSideMenuForm::SetTopPanel(page);
}

void TMask_Form::MaskEditBackClick() {
    // Both sides' menus leave each other's editor: once is enough.
    if (Leaving_) return;
    Leaving_ = true;
    // Editing ends first, then the top text is redrawn, the Create Mask page is shown and the
    // button states are refreshed.
    if (TMaskTest* mask = Mask()) mask->SetEditing(false);
    Shell_.Display().TopTextUpdateAll();
    SetTopPanel(CreatePage);
    UpdateMenu();
    Leaving_ = false;
}

void TMask_Form::SaveUserMaskClick() {
    TMaskTest* mask = Mask();
    // Saving needs a mask object; a cancelled dialog changes nothing.
    if (!mask || !mask->MaskObject()) return;
    TSaveDialogRequest request{.Title = Shell_.LangStr("SaveMaskAs"), .Filter = MaskFilter, .FilterIndex = 0,
                               .Name = mask->UserMaskName(), .Folder = Shell_.Folders.UserMaskFolder};
    if (!Shell_.User().ExecSaveDialog(request)) return;
    const std::string stem = ChosenStem(request);
    // The chosen name is stored even when no SaveUserMask callback is set; the file written is the
    // stem plus ".pcm".
    mask->SetUserMaskName(stem);
    if (mask->SaveUserMask) mask->SaveUserMask(stem + ".pcm");
}

void TMask_Form::RecallUserMaskClick() {
    TMaskTest* mask = Mask();
    // Unlike saving, recalling does not need an existing mask object.
    if (!mask) return;
    TSaveDialogRequest request{.Title = Shell_.LangStr("RecallMask"), .Filter = MaskFilter, .FilterIndex = 0,
                               .Name = mask->UserMaskName(), .Folder = Shell_.Folders.UserMaskFolder};
    if (!Shell_.User().ExecOpenDialog(request)) return;
    const std::string stem = ChosenStem(request);
    mask->SetUserMaskName(stem);
    if (mask->RecallUserMask) mask->RecallUserMask(stem + ".pcm");
    // The top text and the menu are refreshed after recalling, because the recalled mask can
    // change the polygons and selection that decide the enabled buttons.
    Shell_.Display().TopTextUpdateAll();
    UpdateMenu();
}

// ------------------------------------------------------------------------------------ the feature

namespace {

// The same lookup as TMask_Form::Mask, for code that has no form.
TMaskTest* MaskTestOf(TShell& shell) {
    auto* serial = dynamic_cast<TScopeSerialServices*>(&shell.Serial());
    return serial ? &serial->MaskTest() : nullptr;
}

// A place the user can still reach: at least 50 pixels inside a screen.
bool WellInsideAScreen(const QPoint& at) {
    // Each available screen area is shrunk by 50 pixels on every side; for example, a 1920x1080
    // area at the origin accepts points from (50,50) to (1870,1030).
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().adjusted(50, 50, -50, -50).contains(at)) return true;
    return false;
}

}  // namespace

TMaskMenuFeature::TMaskMenuFeature(TShell& shell) : Shell_(shell) {
    // The form reaches the feature only through these three hooks, each of which captures this.
    StandardMaskPicker = [this](QWidget* owner) { OpenStandardMaskPicker(owner); };
    StoreAsStandard = [this](QWidget* owner) { OpenStoreAsStandard(owner); };
    PickerOpen = [this] { return Picker_ != nullptr; };
}

// Withdraws the feature as the mask test's view before it is destroyed.
TMaskMenuFeature::~TMaskMenuFeature() { Attach(nullptr); }

void TMaskMenuFeature::OpenStandardMaskPicker(QWidget* owner) {
    TMaskTest* mask = MaskTestOf(Shell_);
    // Returns when there is no mask test or when a picker is already open.
    if (!mask || Picker_) return;
    // Its own undo step: what the picker changes can be taken back whole.
    if (TUndoBuffer* undo = Shell_.UndoBuffer()) undo->BeginStep();
    mask->SaveMaskStateForUndo();
    TStdMaskFrm picker(Shell_, *mask, Kit_, owner);
    picker.ShowHelp = ShowHelp;
    // By default the picker opens at (400,100) from the owner window's position; a remembered
    // place is used instead only while it is well inside a screen.
    QPoint at(400, 100);
    if (const QWidget* window = owner ? owner->window() : nullptr) at += window->pos();
    if (PickerPlace_ && WellInsideAScreen(*PickerPlace_)) at = *PickerPlace_;
    picker.move(at);
    // Picker_ points at the local dialog only while it runs modally, so PickerOpen and the StdMask
    // forwards reach it then and nothing afterwards.
    Picker_ = &picker;
    const int result = RunModal(DialogRunner, picker);
    Picker_ = nullptr;
    PickerPlace_ = picker.pos();
    // Only a picker that was not accepted and did change the mask is undone; the UndoLastStep hook
    // is preferred, and otherwise the settings are undone directly.
    if (result != QDialog::Accepted && picker.ChangedMask()) {
        if (UndoLastStep) {
            UndoLastStep();
        } else {
            TMainCommandSteps none;
            UndoRedoSettings(Shell_, none, false, true);
        }
        Shell_.Display().TopTextUpdateAll();
    }
    // Both sides' mask menus are refreshed whatever the result.
    RefreshMaskMenu();
}

void TMaskMenuFeature::OpenStoreAsStandard(QWidget* owner) {
    TMaskTest* mask = MaskTestOf(Shell_);
    // The store dialog needs an existing mask object.
    if (!mask || !mask->MaskObject()) return;
    TfrmStdMaskStoreDlg dialog(Shell_, mask->Mask(), mask->Standards(),
                               [this] { Shell_.Serial().RefreshStdMaskFamily(); }, owner);
    RunModal(DialogRunner, dialog);
}

void TMaskMenuFeature::AddDialogsToEnglishFile(const TAddEnglishFileDialog& add) {
    // Each builder returns null when there is no mask test, so that dialog is not built.
    add("TStdMaskFrm", [this](QWidget* owner) -> QWidget* {
        TMaskTest* mask = MaskTestOf(Shell_);
        if (!mask) return nullptr;
        auto* picker = new TStdMaskFrm(Shell_, *mask, Kit_, owner);
        // Bound as on the screen, so that the margin's unit is written.
        for (TRC_Switcher* sw : {static_cast<TRC_Switcher*>(&picker->AlignSwitch()),
                                 static_cast<TRC_Switcher*>(&picker->MarginsSwitch()),
                                 static_cast<TRC_Switcher*>(&picker->MarginsEdit())})
            if (!sw->GetHandler() && sw->Kit()) sw->BindToHandler(true);
        return picker;
    });
    add("TfrmStdMaskStoreDlg", [this](QWidget* owner) -> QWidget* {
        TMaskTest* mask = MaskTestOf(Shell_);
        if (!mask) return nullptr;
        // Built with an empty refresh callback.
        return new TfrmStdMaskStoreDlg(Shell_, mask->Mask(), mask->Standards(), {}, owner);
    });
}

void TMaskMenuFeature::StdMaskStandardChanged() {
    // Forwards to the picker only while it is open; otherwise the change is ignored.
    if (Picker_) Picker_->StandardChanged();
}

void TMaskMenuFeature::StdMaskSelectionChanged() {
    if (Picker_) Picker_->MaskSelectionChanged();
}

void TMaskMenuFeature::Attach(TSideMenus* menus) {
    Menus_ = menus;
    // The kit is taken from the menus, and the serial mask test gets this feature as its view, or
    // null when detaching.
    Kit_ = menus ? &menus->Kit() : nullptr;
    if (auto* serial = dynamic_cast<TScopeSerialServices*>(&Shell_.Serial()))
        serial->MaskTest().SetView(menus ? this : nullptr);
}

void TMaskMenuFeature::RegisterForms(TSideMenus& menus) {
    // Attaches before registering, so Menus_ and Kit_ are set before any form is built.
    Attach(&menus);
    menus.RegisterForm(mkMask, [this](TSideMenus& m, QWidget* window, bool) -> TSideMenuForm* {
        return new TMask_Form(m, window, Shell_, *this);
    });
}

void TMaskMenuFeature::WindowCreated(TMorda_fr&, TSideMenus& menus, TKitContext&) { Attach(&menus); }

void TMaskMenuFeature::WindowGone() { Attach(nullptr); }

bool TMaskMenuFeature::IsMenuPageOnSide0(int kind, int page) const {
    // Returns false while no side menus are attached.
    return Menus_ && Menus_->Slots().IsMenuPageOnSide0(kind, page);
}

void TMaskMenuFeature::RefreshMaskMenu() {
    if (!Menus_) return;
    // Each side's form is refreshed only if it is a mask form; other forms and empty sides are
    // skipped.
    for (int side : {0, 1})
        if (auto* form = dynamic_cast<TMask_Form*>(Menus_->Form(side))) form->UpdateMenu();
}

}  // namespace vt
