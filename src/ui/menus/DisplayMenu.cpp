/*
 * Builds the Display side menu: four pages for display style, screen layout, element colours and
 * the colour grade scale. FollowSettings rebinds the switchers whose target depends on other
 * settings (style, time and place on graticule). It runs at construction, whenever the style,
 * trace, format or waveform switcher updates, and whenever the display settings' enabling listener
 * fires. Colour buttons open a colour dialog and write the picked value back through the setting's
 * handler, after opening an undo step. TDisplayMenuFeature registers a factory that builds this
 * form for mkDisplay.
 */
#include "ui/menus/DisplayMenu.h"

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <algorithm>
#include <string>

#include "acq/SignalSources.h"
#include "core/CommandTree.h"
#include "core/LanguageState.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "core/UndoBuffer.h"
#include "core/DisplaySettingKeys.h"
#include "display/ColorSettingKeys.h"
#include "display/DisplaySettings.h"
#include "display/ScreenColors.h"
#include "ui/UserDialogs.h"
#include "ui/controls/ButtonSwitchers.h"
#include "ui/controls/CommandSwitchers.h"
#include "ui/controls/EditSwitcher.h"
#include "ui/controls/ListBoxSwitcher.h"
#include "ui/controls/SourceSwitcher.h"
#include "ui/menus/MenuPageLayout.h"

namespace vt {

namespace {

constexpr int FirstTop = 18;
constexpr int SampleHeight = 14;
// Element colours keep an opacity in the top byte, from bit 24 up, and it is clamped to MaxOpacity
// when written back.
constexpr int ColorValueOpacityShift = 24;
constexpr std::uint32_t MaxOpacity = 100;
// Used as the grade colour when a grade setting is absent.
constexpr double AbsentGrade = 0x808080;
// Samples top to bottom: the densest hits first, which is `Displ:GradeClr1`.
constexpr std::array<const char*, TDisp_Form::GradeSampleCount> GradeCaptions = {
    "50% - 100%", "25% - 50%", "12.5% - 25%", "6.25% - 12.5%", "0 - 6.25%"};

// k is the sample index 0..GradeSampleCount−1, top sample first.
const TIntKey& GradeKey(int k) { return ColorKeys.Grade[static_cast<std::size_t>(k)]; }

// An element's name is its language key: the language's text where it has one (the histogram, the
// graticule and the screen), else the name as it stands.
QString ElementDisplayName(const TShell& shell, int element) {
    const char* name = ScreenElements()[static_cast<std::size_t>(element)].Name;
    const std::string* text = shell.Language().Strings().Find(name);
    return QString::fromStdString(text ? *text : std::string(name));
}

// The low byte is red, then green, then blue; the top byte (opacity) is ignored. 0x0000FF gives
// pure red and 0xFF0000 pure blue.
QColor FromColorRef(std::uint32_t v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

}  // namespace

TDisp_Form::TDisp_Form(TSideMenus& menus, QWidget* mainWindow, TShell& shell, TDisplaySettings& settings,
                       TUserDialogs& dialogs)
    : TSideMenuForm(menus, mainWindow), Shell_(shell), Settings_(settings), Dialogs_(dialogs) {
    setObjectName("Disp_Form");

    // The Display page starts grouped under Displ:Ch1. FollowSettings regroups it for the selected
    // trace, so relative names like PersistTime follow the trace.
    Pages_[0] = NewMenuPage(this, "rmpDisplay", "Display", "Displ:Ch1");
    TPageStacker display(*Pages_[0], FirstTop);
    Style_ = display.Radio("rswStyle", "Style", "Style",
                   {"Dots", "Vectors", "Var. Persist.", "Inf. Persist.", "Var. Gray Scale", "Inf. Gray Scale",
                    "Var. Color Grade", "Inf. Color Grade"});
    Time_ = display.Edit("edswTime", "PERSISTENCE TIME", "PersistTime");
    display.Radio("rswTraceMode", "Trace Mode", ":Displ:TraceMode", {"All Locked", "Per Trace"});
    Trace_ = display.Add<TRC_SignalSourceSwitcher>("sswTrace", "Trace", ":Displ:TraceSel");
    display.Adopt(new TRC_RightCommandSwitcher(Pages_[0]), "cswResetAll", "Reset All", ":Displ:ResetAll");
    display.Adopt(PageButton(Pages_[0], 2), "swScreen", "Screen...", nullptr);
    display.Adopt(PageButton(Pages_[0], 3), "swColor", "Color...", nullptr);

    Pages_[1] = NewMenuPage(this, "rmpScreen", "Screen", "Displ");
    TPageStacker screen(*Pages_[1], FirstTop);
    Format_ = screen.Radio("rswFormat", "Format", ":Displ:Format", {"YT", "2YT", "4YT", "XY", "Comb YT-XY", "Comb 2YT-XY"});
    Wfm_ = screen.Add<TRC_SignalSourceSwitcher>("sswWfm", "Waveform", ":SHADOW:Displ:Wfm");
    // Place_ starts bound to Screen4:Ch1, and FollowSettings rebinds it to the format's screen
    // group and the placed waveform.
    Place_ = screen.Radio("rswPlace", "Place on Graticule", "Screen4:Ch1", {"1", "2", "3", "4"}, 2);
    screen.Radio("rswGratic", "Graticule", ":Displ:Gratic", {"Grid", "Frame", "Axis", "Off"}, 2);
    screen.Add<TRC_SignalSourceSwitcher>("sswXAxis", "X =", ":Displ:XAxis");
    screen.Add<TRC_SignalSourceSwitcher>("sswYAxis", "Y =", ":Displ:YAxis");
    screen.Adopt(PageButton(Pages_[1], 1), "swBackScreen", "Back", nullptr);

    Pages_[2] = NewMenuPage(this, "rmpColor", "Color", "Displ");
    TPageStacker color(*Pages_[2], FirstTop);
    Item_ = color.Add<TRC_ListBoxSwitcher>("lswItem", "Item", ":SHADOW:ColorItem");
    QStringList names;
    // Items are listed in ScreenElements order, so the list index is the element index that
    // AskElementColor reads back from ColorKeys.Item.
    for (int e = 0; e < ScreenElementCount; ++e) names << ElementDisplayName(Shell_, e);
    Item_->SetItems(names);
    SetColor_ = color.AddButton("btnSetColor", "Set Color");
    color.Adopt(new TRC_RightCommandSwitcher(Pages_[2]), "cswDefCurrent", "Default Color: Current",
                ":Displ:DefaultClr:Current");
    color.Adopt(new TRC_RightCommandSwitcher(Pages_[2]), "cswDefAll", "Default Color: All", ":Displ:DefaultClr:All");
    color.Edit("edswTranspar", "TRANSPARENCY", ":SHADOW:Transpar");
    color.Adopt(new TRC_RightCommandSwitcher(Pages_[2]), "cswSetOnTop", "Set On Top", ":Shadow:SetOnTop");
    color.Adopt(PageButton(Pages_[2], 4), "swGrade", "Color Grade Scale...", nullptr);
    color.Adopt(PageButton(Pages_[2], 1), "swBackColor", "Back", nullptr);

    Pages_[3] = NewMenuPage(this, "rmpGrade", "Color Grade Scale", "Displ");
    TPageStacker grade(*Pages_[3], FirstTop);
    for (int k = 0; k < GradeSampleCount; ++k) {
        grade.AddLabel(("lbGrade" + std::to_string(k + 1)).c_str(), GradeCaptions[static_cast<std::size_t>(k)]);
        auto* sample = new QFrame(Pages_[3]);
        sample->setObjectName(QString("frGrade%1").arg(k + 1));
        sample->setFrameShape(QFrame::Box);
        // Auto-fill makes the frame paint its palette Window colour, which PaintGradeSamples sets.
        sample->setAutoFillBackground(true);
        grade.Place(*sample, SampleHeight);
        Samples_[static_cast<std::size_t>(k)] = sample;
        QPushButton* set = grade.AddButton(("btnSetGrade" + std::to_string(k + 1)).c_str(), "Set Color");
        SetGrade_[static_cast<std::size_t>(k)] = set;
        // Each button captures its own index, so the third button edits GradeKey(2).
        QObject::connect(set, &QPushButton::clicked, this, [this, k] { AskGradeColor(k); });
    }
    grade.Adopt(new TRC_RightCommandSwitcher(Pages_[3]), "cswGradeDefCol", "Default Colors", ":Displ:GradeDefCol");
    grade.Adopt(PageButton(Pages_[3], 3), "swBackGrade", "Back", nullptr);

    QObject::connect(SetColor_, &QPushButton::clicked, this, [this] { AskElementColor(); });
    const auto follow = [this](TRC_Switcher&) { FollowSettings(); };
    // Updating any of these four switchers re-runs FollowSettings, since each one changes what
    // another switcher must be bound to.
    for (TRC_Switcher* sw : {static_cast<TRC_Switcher*>(Style_), static_cast<TRC_Switcher*>(Trace_),
                             static_cast<TRC_Switcher*>(Format_), static_cast<TRC_Switcher*>(Wfm_)})
        sw->SetOnUpdateMe(follow);
    // Listener_ keeps the id so the destructor can remove the listener.
    Listener_ = Settings_.AddEnablingListener([this] { FollowSettings(); });
    FollowSettings();
}

TDisp_Form::~TDisp_Form() { Settings_.RemoveEnablingListener(Listener_); }

TRC_RightMenuPanel* TDisp_Form::Page(int page) const {
    // Pages are 1-based; anything outside 1..4 gives the first page.
    return page >= 1 && page <= 4 ? Pages_[static_cast<std::size_t>(page - 1)] : Pages_[0];
}

void TDisp_Form::UpdateMenu() { FollowSettings(); }

void TDisp_Form::SetTopPanel(int page) {
    if (page < 1 || page > 4) page = 1;
    ShowPanel(Page(page));
    TSideMenuForm::SetTopPanel(page);
}

void TDisp_Form::FollowSettings() {
    // Retargeting can fire the switchers' update callbacks, which call back here. The flag makes
    // those nested calls return at once, and TResetOnExit clears it on any exit.
    if (Following_) return;
    TResetOnExit<bool> done(Following_, false);
    Following_ = true;
    const int trace = Settings_.SelectedTrace();
    const std::string group = "Displ:" + DisplaySourceName(trace);
    if (Pages_[0]->GroupMnemonics() != group) Pages_[0]->SetGroupMnemonics(group);
    // With a database present, the style switcher edits :Displ:DBStyle instead of the per-trace
    // Style.
    RetargetSwitcher(*Style_, Settings_.DataBaseExist().On() ? ":Displ:DBStyle" : "Style");
    const int style = Settings_.StyleOf(trace);
    // Variable and infinite persistence bind the time edit to PersistTime; every other style binds
    // it to RefreshTime, with matching help context and caption.
    const bool persist = style == dsVarPersist || style == dsInfinPers;
    RetargetSwitcher(*Time_, persist ? "PersistTime" : "RefreshTime");
    Time_->SetHelpContext(persist ? PersistTimeHelpContext : RefreshTimeHelpContext);
    Time_->SetCaption(QString::fromStdString(Shell_.LangStr(persist ? "PERSISTENCETIME" : "REFRESHTIME")));
    const int format = Settings_.Format();
    const int wfm = ReadSetting(Shell_.CommandTree(), DisplayKeys.PlacedWaveform, ssCh1);
    // Example: format 2YT with the placed waveform on Ch2 binds Place_ to Screen2: plus that
    // source's name. Any format other than 2YT and Comb 2YT-XY uses Screen4:.
    RetargetSwitcher(*Place_, std::string(format == df2YT || format == dfComb2YTXY ? "Screen2:" : "Screen4:") +
                          DisplaySourceName(wfm));
    const bool grading = style == dsVColorGrad || style == dsIColorGrad;
    // Grade colours can be set only while a colour-grade style is selected.
    for (QPushButton* b : SetGrade_) b->setEnabled(grading);
    PaintGradeSamples();
}

void TDisp_Form::PaintGradeSamples() {
    for (int k = 0; k < GradeSampleCount; ++k) {
        const auto value = static_cast<std::uint32_t>(ReadSetting(Shell_.CommandTree(), GradeKey(k), AbsentGrade));
        QFrame* sample = Samples_[static_cast<std::size_t>(k)];
        QPalette palette = sample->palette();
        palette.setColor(QPalette::Window, FromColorRef(value));
        sample->setPalette(palette);
    }
}

void TDisp_Form::ApplyColorCommand(const TIntKey& key, std::uint32_t value) {
    THandler* handler = FindSetting(Shell_.CommandTree(), key);
    // With no handler for the key nothing changes and no undo step is opened.
    if (!handler) return;
    // The undo step opens before the command so the change lands in it.
    if (TUndoBuffer* undo = Shell_.UndoBuffer()) undo->BeginStep();
    ApplyCommandText(*handler, std::to_string(value));
}

void TDisp_Form::AskGradeColor(int k) {
    const TIntKey& key = GradeKey(k);
    // The dialog starts from the stored colour, or 0 when absent. Cancel leaves the setting
    // unchanged, and a grade stores only the low 24 bits.
    auto colour = static_cast<std::uint32_t>(ReadSetting(Shell_.CommandTree(), key, 0));
    if (!Dialogs_.AskColor(this, colour)) return;
    // The grade step repaints the samples.
    ApplyColorCommand(key, colour & 0xFFFFFFu);
}

void TDisp_Form::AskElementColor() {
    const int element = ReadSetting(Shell_.CommandTree(), ColorKeys.Item, 0);
    // An element index outside the element list does nothing.
    if (element < 0 || element >= ScreenElementCount) return;
    const TIntKey& key = ColorKeys.Element[static_cast<std::size_t>(element)];
    const auto value = static_cast<std::uint32_t>(ReadSetting(Shell_.CommandTree(), key, 0));
    std::uint32_t colour = value & 0xFFFFFFu;
    if (!Dialogs_.AskColor(this, colour)) return;
    // The existing opacity is kept: value 0x64FF0000 with a new pick of 0x00FF00 stores
    // 0x6400FF00, and an opacity above 100 is written back as 100.
    const std::uint32_t opacity = std::min(value >> ColorValueOpacityShift, MaxOpacity);
    ApplyColorCommand(key, (colour & 0xFFFFFFu) | (opacity << ColorValueOpacityShift));
}

void TDisplayMenuFeature::RegisterForms(TSideMenus& menus) {
    // Each call of the factory makes a new form; the bool argument is unused.
    menus.RegisterForm(mkDisplay, [this](TSideMenus& m, QWidget* window, bool) -> TSideMenuForm* {
        return new TDisp_Form(m, window, Shell_, Settings_, Dialogs_);
    });
}

}  // namespace vt
