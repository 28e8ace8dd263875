/*
 * Builds and drives the program's main window: a System button, the command strip, the
 * permanent-controls strip, a panel of main-menu buttons and two side-menu caption panels, with
 * the display panel placed between them. The constructor creates the children, wires the main
 * timers to the program's timer ticks, then calls CreateActions and FormCreate and only then hands
 * the window to the program life as its view. Showing the window posts a one-time start-up event,
 * and each resize recomputes the whole layout and places every part from it. SideButton_ records
 * which main-menu button owns each side, and BuildMainMenuTable must run before the buttons react
 * to clicks. The idle handler, the persistence grid and the idle-wake timer follow what the
 * program asks for after each idle step.
 */
#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>
#include <stdexcept>

#include "acq/SignalSources.h"
#include "core/InternalError.h"
#include "core/LanguageFile.h"
#include "core/LanguageState.h"
#include "core/ProgramLog.h"
#include "core/DotNumberText.h"
#include "core/Shell.h"
#include "core/CommandTree.h"
#include "link/InstrumentLink.h"
#include "link/InstrumentIdentity.h"
#include "ui/AutomationServer.h"
#include "ui/HelpViewer.h"
#include "ui/MainCommandStrip.h"
#include "ui/MainMenuButton.h"
#include "ui/PermanentControls.h"
#include "ui/controls/CommandSwitchers.h"
#include "ui/controls/Switcher.h"
#include "ui/QtColor.h"
#include "ui/TimerRunning.h"
#include "ui/controls/LanguageForm.h"
#include "ui/UiFeature.h"
#include "ui/UserDialogs.h"
#include "ui/VeltraneApplication.h"

namespace vt {

namespace {

constexpr const char* FormName = "Morda_fr";

// Name becomes the button's object name; Caption is its first caption, set in FormCreate before
// TranslateWindow can replace it.
struct TMainMenuEntry {
    const char* Name;
    const char* Caption;
};

// The main-menu table: the index is the menu kind.
constexpr TMainMenuEntry MainMenuTable[MainMenuButtonCount] = {
    {"bmmChannels", "Channels"},       {"bmmOE", "O/E Converter"},     {"bmmTimeBase", "Time Base"},
    {"bmmTrigger", "Trigger"},         {"bmmAcquisition", "Acquisition"}, {"bmmDisplay", "Display"},
    {"bmmSaveRecall", "Save/Recall"},  {"bmmMarker", "Marker"},        {"bmmMeasure", "Measure"},
    {"bmmLimitTest", "Limit Test"},    {"bmmMathematics", "Mathematics"}, {"bmmFFT", "FFT"},
    {"bmmZoom", "Zoom"},               {"bmmHistogram", "Histogram"},  {"bmmEyeDiagram", "Eye Diagram"},
    {"bmmMaskTest", "Mask Test"},      {"bmmGenerators", "Generators"}, {"bmmTDR_TDT", "TDR / TDT"},
    {"bmmJitter", "Jitter"},           {"bmmTestADC", ""},             {"bmmUtility", "Utility"},
};

// Main-menu buttons sit in two rows of eleven on the 792 x 49 panel.
constexpr int ButtonsPerRow = 11;
// Eleven buttons of 72 fill the 792-pixel row; rows sit ButtonHeight + 1 apart, so two rows take
// 24 + 1 + 24 = 49 pixels.
constexpr int ButtonWidth = 72;
constexpr int ButtonHeight = 24;

// Each entry becomes a window-wide QAction in CreateActions; Switcher is the object name of the
// command-strip child that PressCommandSwitcher clicks.
struct TKeyAction {
    const char* Name;
    QKeyCombination Key;
    const char* Switcher;  // nullptr: the action does something else
};

// Entries without a switcher are told apart by name in the action's handler, where "Console" opens
// each feature's console.
constexpr TKeyAction KeyActions[] = {
    {"Pult", QKeyCombination(Qt::Key_F3), nullptr},
    {"Console", QKeyCombination(Qt::Key_F4), nullptr},
    {"ToolBarCearDisplay", QKeyCombination(Qt::Key_F5), "mcsClearDisplay"},
    {"ToolBarRun", QKeyCombination(Qt::Key_F6), "mcsRun"},
    {"ToolBarStopSingle", QKeyCombination(Qt::Key_F7), "mcsStopSingle"},
    {"ToolBarAtoale", QKeyCombination(Qt::Key_F8), "mcsAutoscale"},
    {"ToolBarDefaultSeup", QKeyCombination(Qt::Key_F9), "mcsDefaultSetup"},
    {"ToolBarUndo", QKeyCombination(Qt::Key_F10), "mcsUndo"},
    {"ToolBarCopy", QKeyCombination(Qt::Key_F11), "mcsCopy"},
    {"ToolBarPrint", QKeyCombination(Qt::Key_F12), "mcsPrint"},
    {"ToolBarWhatIsThis", QKeyCombination(Qt::ShiftModifier, Qt::Key_F1), "mcsHelp"},
};


// A stored text's line breaks as the toolkit shows them.
QString DialogText(const std::string& text) {
    QString q = QString::fromStdString(text);
    // Pairs go first: "a\r\nb" becomes "a\nb"; replacing lone '\r' first would give "a\n\nb".
    q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    q.replace(QChar('\r'), QChar('\n'));
    return q;
}

// TPlace's fields map to QWidget::setGeometry in the order Left, Top, Width, Height.
void SetPlace(QWidget& w, const TPlace& p) { w.setGeometry(p.Left, p.Top, p.Width, p.Height); }

// How the window takes part: local and remote, remote only, hidden.
const TChoiceKey GuiKey{"Gui", 0};

// A steady clock, so the persistence grid and the wake deadlines do not jump when the wall clock
// is set.
std::int64_t SteadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
// How long past its time a persistence tick may wait for an idle step that sets the acquisition's wake.
constexpr int PersistSlackMs = 4;
}  // namespace

// The children exist before CreateActions (which needs btnInstruments_) and FormCreate (which
// needs the buttons and caption panels), and SetView comes last so the program life only ever sees
// a fully built window.
TMorda_fr::TMorda_fr(TShell& shell, TProgramLife& life, TUserDialogs& dialogs, QWidget* parent)
    : QWidget(parent), Shell_(shell), Life_(life), Dialogs_(dialogs) {
    setObjectName(FormName);

    btnInstruments_ = new QPushButton(QStringLiteral("System"), this);
    btnInstruments_->setObjectName("btnInstruments");
    btnInstruments_->setGeometry(2, 0, 62, 20);
    btnInstruments_->setFocusPolicy(Qt::NoFocus);
    connect(btnInstruments_, &QPushButton::clicked, this, [this] {
        // The selection answers false when the program must end.
        bool keepRunning = true;
        // The call stands before && so every feature is asked even after one has answered false.
        ForEachUiFeature(Life_.Features(), [&](TUiFeature& f) { keepRunning = f.SelectInstrumentsDialog() && keepRunning; });
        if (!keepRunning) close();
    });

    rmpSystemSontrols_ = CreateMainCommandStrip(this);
    auto* permanent = new TRC_RightMenuPanel(this);
    permanent->setObjectName("rmpPermanentControls");
    // A value that needs the strip's other height lays the window out again, once the change is over.
    BuildPermanentControls(*permanent, [this, pending = std::make_shared<bool>(false)] {
        // std::exchange returns the old flag and sets it: a second request before the zero-time
        // timer fires returns here, so many changes in one pass give one FormResize; the flag is
        // shared so both lambdas see it.
        if (std::exchange(*pending, true)) return;
        QTimer::singleShot(0, this, [this, pending] {
            *pending = false;
            FormResize(width(), height());
        });
    });
    rmpPermanentControls_ = permanent;

    pnMainMenu_ = new QFrame(this);
    pnMainMenu_->setObjectName("pnMainMenu");
    for (int i = 0; i < MainMenuButtonCount; ++i) {
        auto* b = new TButtonOfMainMenu(pnMainMenu_);
        b->setObjectName(MainMenuTable[i].Name);
        // Index i lands at column i % 11, row i / 11: index 12 goes to x = 72, y = 25.
        b->setGeometry((i % ButtonsPerRow) * ButtonWidth, (i / ButtonsPerRow) * (ButtonHeight + 1), ButtonWidth,
                       ButtonHeight);
        MainMenu_[i] = b;
    }
    // A 22nd button that belongs to no table and stays disabled.
    auto* spare = new TButtonOfMainMenu(pnMainMenu_);
    spare->setObjectName("ButtonOfMainMenu2");
    // Column 10 of the second row: x = 720, y = 25 at full width.
    spare->setGeometry((ButtonsPerRow - 1) * ButtonWidth, ButtonHeight + 1, ButtonWidth, ButtonHeight);
    spare->setEnabled(false);
    MainMenu_[mkService]->setEnabled(false);

    // CaptionPanel_ is indexed by side, so each side's panel is the one its layout slot and colour
    // are later applied to.
    for (int side : {RightSide, LeftSide}) {
        auto* caption = new QLabel(this);
        caption->setObjectName(side == LeftSide ? "pnLeftMenuCaption" : "pnRightMenuCaption");
        caption->setAlignment(Qt::AlignCenter);
        caption->setAutoFillBackground(true);
        CaptionPanel_[side] = caption;
    }

    // Every main timer gets its interval, but VariablePersist is left without a connection here;
    // its ticks come only through PersistTick.
    for (int i = 0; i < static_cast<int>(TMainTimer::Count); ++i) {
        const auto timer = static_cast<TMainTimer>(i);
        MainTimers_[i].setInterval(MainTimerIntervalMs(timer));
        if (timer == TMainTimer::VariablePersist) continue;
        connect(&MainTimers_[i], &QTimer::timeout, this,
                [this, timer] { GuardedProgramCall([this, timer] { Life_.TimerTick(timer); }); });
    }
    // The persistence ticks on a fixed grid, each tick taken by the first idle step at or after its
    // time that sets the acquisition's next wake; the timer, set a little past that, takes a tick that
    // no such step comes for.
    PersistTimer().setSingleShot(true);
    connect(&PersistTimer(), &QTimer::timeout, this, [this] { PersistTick(SteadyNowNs()); });
    // A deadline of the acquisition: the timer's event wakes the idle handler.
    IdleWakeTimer_.setSingleShot(true);
    connect(&IdleWakeTimer_, &QTimer::timeout, this, [] {});

    // The cast is null when the application is of another type, and then no exception hooks are
    // installed.
    if (auto* app = dynamic_cast<TVeltraneApplication*>(QCoreApplication::instance())) {
        app->OnException = [this](const std::string& message) { OnException(message); };
        app->OnProgramException = [this](const std::string& message) { OnProgramException(message); };
    }
    // Shell_.AppActive stays true only while the application is the active one.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { Shell_.AppActive = state == Qt::ApplicationActive; });

    CreateActions();
    FormCreate();
    Life_.SetView(this);
}

TMorda_fr::~TMorda_fr() {
    // The view is withdrawn and the hooks cleared first, so neither the program life nor the
    // application calls into a window being destroyed.
    Life_.SetView(nullptr);
    if (auto* app = dynamic_cast<TVeltraneApplication*>(QCoreApplication::instance())) {
        app->OnException = nullptr;
        app->OnProgramException = nullptr;
    }
}


std::string TMorda_fr::LangStr(const char* key) const { return Shell_.LangStr(key); }

const TInstrumentIdentity& TMorda_fr::Identity() {
    // The static empty identity gives callers a reference that stays valid when no identity unit
    // exists.
    static const TInstrumentIdentity none{};
    const TInstrumentIdentityUnit* unit = Shell_.Identity();
    return unit ? unit->Identity : none;
}

bool TMorda_fr::InstrumentConnected() {
    const TInstrumentLink* link = Shell_.Link();
    // No link counts as not connected.
    return link && link->IsInstrumentConnected();
}

void TMorda_fr::FormCreate() {
    // Below it the window would lose its main menu or cut the quick controls at its edge.
    setMinimumSize(LeastClientWidth, LeastClientHeight);
    SetDefaultSize();
    // On a screen 640 pixels wide or less the window is moved to the top-left corner so as much of
    // it as possible shows.
    if (const QScreen* s = screen(); s && s->geometry().width() <= 640) move(0, 0);
    for (int side : {RightSide, LeftSide}) {
        QPalette pal = CaptionPanel_[side]->palette();
        pal.setColor(QPalette::Window, ToQColor(side == LeftSide ? LeftMenuColor : RightMenuColor));
        CaptionPanel_[side]->setPalette(pal);
    }
    // Table captions go in before TranslateWindow, so a language file can replace them and they
    // remain where it cannot.
    for (int i = 0; i < MainMenuButtonCount; ++i) MainMenu_[i]->SetCaption(MainMenuTable[i].Caption);
    TranslateWindow();
    // The main controls stay hidden until FormResize finds the start instrument present.
    ShowMainControls(false);
}

void TMorda_fr::TranslateWindow() {
    TLanguageState& lang = Shell_.Language();
    const TLangIniFile* file = lang.FormTextsFile();
    // With no form-texts file, or without the English file, nothing is applied and the English
    // captions stay.
    if (file && !lang.EnglishFileMissing()) ApplyFormTexts(*file, *this, lang);
}

void TMorda_fr::CreateActions() {
    for (const TKeyAction& k : KeyActions) {
        auto* a = new QAction(this);
        a->setObjectName(k.Name);
        a->setShortcut(QKeySequence(k.Key));
        // WindowShortcut makes the key work whenever this window is active, whichever child has
        // focus.
        a->setShortcutContext(Qt::WindowShortcut);
        // The name is copied into a std::string for the comparison in the handler; the switcher
        // pointer points into the static table and outlives the action.
        const std::string name = k.Name;
        const char* switcher = k.Switcher;
        connect(a, &QAction::triggered, this, [this, name, switcher] {
            if (switcher) {
                PressCommandSwitcher(switcher);
            } else if (name == "Console") {
                ForEachUiFeature(Life_.Features(), [this](TUiFeature& f) { f.ShowConsole(this); });
            }
        });
        // A QAction's shortcut only works once the action is added to a widget.
        addAction(a);
    }
    // The window's "Default Size" command, on the context menu of the "System" button.
    DefaultSizeAction_ = new QAction(QString::fromStdString(LangStr("DefaultSize")), this);
    DefaultSizeAction_->setObjectName("DefaultSize");
    connect(DefaultSizeAction_, &QAction::triggered, this, [this] { SetDefaultSize(); });
    btnInstruments_->addAction(DefaultSizeAction_);
    // With ActionsContextMenu a right click on the System button lists its actions, here only
    // "Default Size".
    btnInstruments_->setContextMenuPolicy(Qt::ActionsContextMenu);
}

// ---------------------------------------------------------------------------------------------
// Start-up

void TMorda_fr::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The base class runs first, then the deferred start-up is considered.
    FormShow();
}

void TMorda_fr::FormShow() {
    // The deferred start-up runs once: showing the window again (after "Gui" hid it, or after a
    // failed instrument start left the acquisition off) must not run it a second time.
    if (Shell_.AcqEnabled || StartUpPosted_) return;
    // The flag is set before posting, so a second show before the event arrives posts nothing
    // more.
    StartUpPosted_ = true;
    QCoreApplication::postEvent(this, new QEvent(StartUpEvent));
    ApplyGuiMode();
}

void TMorda_fr::customEvent(QEvent* event) {
    if (event->type() == StartUpEvent) {
        // Without a screen nobody can answer the error question or choose another instrument: a start
        // that cannot go on ends the program, for the script that started it.
        const auto endStart = [](const std::string& why) {
            LogProgramLine(why + " The program ends.");
            QCoreApplication::exit(1);
        };
        bool started = false;
        try {
            // StartUp answers false when the instrument could not be started; with a screen, the
            // window simply stays up for the user.
            started = Life_.StartUp();
        } catch (...) {
            // With a visible screen the exception goes on to the caller.
            if (!NoVisibleScreen()) throw;
            endStart("The start-up failed: " + ExceptionMessage(std::current_exception()) + ".");
            return;
        }
        if (!started && NoVisibleScreen()) {
            endStart("The identity of the instrument \"" + Shell_.StartInstrumentName +
                     "\" could not be read: \"Info:IndivData?\" got no reply.");
            return;
        }
        // Lines a client sent during the start-up are answered before the window repaints.
        QCoreApplication::sendPostedEvents(nullptr, TAutomationServer::HeldLinesFreed());
        return;
    }
    QWidget::customEvent(event);
}

// grab renders the window into a discarded pixmap, which makes it lay out and paint once before it
// is first shown.
void TMorda_fr::PrepareFirstShowing() { (void)grab(); }

// Runs the pending events now, so the handlers of queued events may run inside the caller.
void TMorda_fr::ProcessPendingEvents() { QCoreApplication::processEvents(); }

void TMorda_fr::OpenStartMenus() {
    // Calls the handler directly rather than through OnMouseDown, so the right click is not turned
    // into a left one when the right slot is hidden.
    MouseDownOnButtonOfMainMenu(*MainMenu_[mkChannels], Qt::LeftButton);
    MouseDownOnButtonOfMainMenu(*MainMenu_[mkTimebase], Qt::RightButton);
}

void TMorda_fr::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

void TMorda_fr::CreateEnglishLanguageFile() {
    Shell_.Language().CreateEnglishLanguageFile([this](TLangIniFile& file) { SaveFormTexts(file, *this); });
}

void TMorda_fr::ShowError(const std::string& text) { Dialogs_.ShowError(this, QString::fromStdString(text)); }

TCloseAnswer TMorda_fr::AskYesNoCancel(const std::string& text) {
    // Any answer other than Yes or Cancel counts as No.
    switch (Dialogs_.AskYesNoCancel(this, DialogText(text))) {
        case TDialogAnswer::Yes: return TCloseAnswer::Yes;
        case TDialogAnswer::Cancel: return TCloseAnswer::Cancel;
        default: return TCloseAnswer::No;
    }
}

// ---------------------------------------------------------------------------------------------
// Close

void TMorda_fr::closeEvent(QCloseEvent* event) {
    // An exception in FormCloseQuery leaves this false, so the close is refused.
    bool canClose = false;
    try {
        canClose = FormCloseQuery();
    } catch (...) {
        // The refusal reaches the error dialog after this event, so that its No can ask again.
        const std::string message = ExceptionMessage(std::current_exception());
        // The message is copied into the lambda, since the exception is gone by the time the timer
        // fires.
        QTimer::singleShot(0, this, [this, message] { OnException(message); });
    }
    if (canClose) {
        event->accept();
    } else {
        event->ignore();
    }
}

// ---------------------------------------------------------------------------------------------
// Main loop

void TMorda_fr::InstallIdleHandler() {
    // Without the guard a second install would save this window's own handler as the previous one,
    // and restoring would never bring the real previous handler back.
    if (IdleInstalled_) return;
    PreviousIdle_ = Idle_.Handler();
    Idle_.SetHandler([this] { return MyIdleHandler(); });
    IdleInstalled_ = true;
}

void TMorda_fr::RestorePreviousIdleHandler() {
    if (!IdleInstalled_) return;
    Idle_.SetHandler(PreviousIdle_);
    IdleInstalled_ = false;
}

// Each idle pass is one IdleStep of the program life.
bool TMorda_fr::MyIdleHandler() { return Life_.IdleStep(); }

void TMorda_fr::StartPersistTimer(std::int64_t now) {
    // Rounds up to whole milliseconds: 2.3 ms left gives (2 300 000 + 999 999) / 1 000 000 = 3,
    // and the timer is set for 3 + 4 = 7 ms; a due time already past gives 0 + 4.
    const std::int64_t ms = (PersistDueNs_ - now + 999'999) / 1'000'000;
    PersistTimer().start(static_cast<int>(std::max<std::int64_t>(ms, 0)) + PersistSlackMs);
}

void TMorda_fr::PersistTick(std::int64_t now) {
    // The next tick keeps the grid, as a repeating timer does; one that fell a whole period behind
    // starts the grid anew.
    const std::int64_t period = std::int64_t{MainTimerIntervalMs(TMainTimer::VariablePersist)} * 1'000'000;
    // With a period of 50 ms and the due time at 100: a tick at 120 moves it to 150; a tick at 160
    // finds 150 already past and sets 210.
    PersistDueNs_ += period;
    if (PersistDueNs_ <= now) PersistDueNs_ = now + period;
    // The timer is restarted before the tick runs, so the tick's own run time does not push the
    // grid back.
    StartPersistTimer(now);
    GuardedProgramCall([this] { Life_.TimerTick(TMainTimer::VariablePersist); });
}

// Brings every timer in line with TimerWanted after a step; the persistence timer, when its wanted
// state changes, starts a new grid one period ahead or stops.
void TMorda_fr::FollowTimerRequests() {
    auto follow = [](QTimer& timer, bool on) {
        if (on && !TimerRunning(timer)) timer.start();
        if (!on && TimerRunning(timer)) timer.stop();
    };
    for (int i = 0; i < static_cast<int>(TMainTimer::Count); ++i) {
        const auto timer = static_cast<TMainTimer>(i);
        const bool on = Life_.TimerWanted(timer);
        if (timer != TMainTimer::VariablePersist || on == TimerRunning(PersistTimer())) {
            follow(MainTimers_[i], on);
        } else if (on) {
            const std::int64_t now = SteadyNowNs();
            PersistDueNs_ = now + std::int64_t{MainTimerIntervalMs(timer)} * 1'000'000;
            StartPersistTimer(now);
        } else {
            PersistTimer().stop();
        }
    }
    // A negative answer means no wake was asked for this time, and the wake timer is left as it
    // is.
    if (const int ms = Shell_.TakeIdleWake(); ms >= 0) {
        // Requests are whole milliseconds of a millisecond clock: a wake already set that falls due
        // no later and less than a millisecond sooner is the same request, and stands. Each step
        // asks again while an acquisition waits; restarting the timer each time is churn.
        const std::int64_t now = SteadyNowNs();
        const std::int64_t due = now + std::int64_t{ms} * 1'000'000;
        // With a wake due at 10.4 ms, a request due at 10.9 ms stands as the same one (later, by
        // less than 1 ms), while one due at 10.0 ms restarts the timer.
        if (!TimerRunning(IdleWakeTimer_) || IdleWakeDueNs_ > due || due - IdleWakeDueNs_ >= 1'000'000) {
            IdleWakeTimer_.start(ms);
            IdleWakeDueNs_ = due;
        }
        // A tick that is due ages the persistence here, while the acquisition waits, rather than
        // waking the loop for itself or holding up the acquisition's next read.
        if (TimerRunning(PersistTimer()) && now >= PersistDueNs_) PersistTick(now);
    }
}

void TMorda_fr::OnException(const std::string& message) {
    const bool wasInstalled = IdleInstalled_;
    // The idle handler is taken out while the modal question is open and reinstalled after Yes
    // only if it was installed before.
    RestorePreviousIdleHandler();
    const TDialogAnswer a = Dialogs_.AskErrorYesNo(this, DialogText(FormatDot(LangStr("OnException"), message)));
    if (a == TDialogAnswer::No) {
        // No closes the window, which goes through closeEvent and FormCloseQuery.
        close();
    } else if (wasInstalled) {
        InstallIdleHandler();
    }
}

void TMorda_fr::OnProgramException(const std::string& message) {
    // Nobody may be there to answer: the idle pass goes on, the question stays open beside it (its
    // No closes the program), and the same error asks again only once its box has gone.
    if (Dialogs_.AskErrorYesNoNonModal(this, DialogText(FormatDot(LangStr("OnException"), message)), [this] { close(); }))
        Shell_.ShowProgramMessage(message, false);
}

// ---------------------------------------------------------------------------------------------
// Main menu and side menus

void TMorda_fr::BuildMainMenuTable() {
    // Both sides start with no owner; until this runs the buttons keep Tag -1 and no OnMouseDown.
    SideButton_ = {};
    for (int i = 0; i < MainMenuButtonCount; ++i) {
        TButtonOfMainMenu& b = *MainMenu_[i];
        // The Tag is the menu kind that MouseDownOnButtonOfMainMenu checks and passes to
        // ShowSideMenu.
        b.Tag = i;
        b.OnMouseDown = [this](TButtonOfMainMenu& button, Qt::MouseButton m) {
            // A window too narrow for the right slot opens a right click's menu where it can be seen.
            if (m == Qt::RightButton && !Layout_.RightSlot.Visible) m = Qt::LeftButton;
            MouseDownOnButtonOfMainMenu(button, m);
        };
    }
}

TButtonOfMainMenu& TMorda_fr::GetMainMenuButton(int index) {
    if (index < 0 || index >= MainMenuButtonCount) VT_INTERNAL_ERROR("Morda", "Main menu index out of range");
    return *MainMenu_[index];
}

void TMorda_fr::MouseDownOnButtonOfMainMenu(TButtonOfMainMenu& b, Qt::MouseButton m) {
    // Only the left button opens the left side; any other button opens the right.
    const int side = m == Qt::LeftButton ? LeftSide : RightSide;
    // A button already open on that side does nothing; a button open on the other side may open
    // here too and then shows both.
    if (side == LeftSide ? b.LeftMenuOn() : b.RightMenuOn()) return;
    // Only a connected instrument is checked; with none the menu opens without the version test.
    if (b.Tag == mkService && InstrumentConnected() && !IsVersionAtLeast(Identity().SWVersion, {3, 7, 10})) {
        Dialogs_.ShowMessage(this, QStringLiteral("FW version of Veltrane is older than v.3.7.10!"));
        return;
    }
    SetSideMenuCaption(side, b.Caption());
    auto setSideFlag = [side](TButtonOfMainMenu& button, bool on) {
        if (side == LeftSide) {
            button.SetLeftMenuOn(on);
        } else {
            button.SetRightMenuOn(on);
        }
    };
    // The previous owner of the side loses its flag before the new one gets it; it cannot be b,
    // since b would have returned above.
    if (SideButton_[side]) setSideFlag(*SideButton_[side], false);
    SideButton_[side] = &b;
    setSideFlag(b, true);
    ShowSideMenu(b.Tag, side);
}

void TMorda_fr::ShowSideMenu(int kind, int side) {
    // Without side menus only the caption and the button flags change.
    if (SideMenus_) SideMenus_->ShowSideMenu(kind, side);
}

void TMorda_fr::SetSideMenuCaption(int side, const QString& text) { CaptionPanel_[side]->setText(text); }
QString TMorda_fr::SideMenuCaption(int side) const { return CaptionPanel_[side]->text(); }
QWidget& TMorda_fr::SideCaptionPanel(int side) { return *CaptionPanel_[side]; }

void TMorda_fr::CloseSideMenus() {
    for (int side : {RightSide, LeftSide}) {
        TButtonOfMainMenu* b = SideButton_[side];
        if (!b) continue;
        if (side == LeftSide) {
            b->SetLeftMenuOn(false);
        } else {
            b->SetRightMenuOn(false);
        }
        // mkNone empties the side; SideButton_ keeps its pointer and the caption its text.
        ShowSideMenu(mkNone, side);
    }
}

void TMorda_fr::DeferSideMenuUpdate(int side, int target) {
    // Only the last side and target are kept: calls within 5 ms restart the timer, so one
    // ShowSideMenu runs with the latest values.
    DeferSide_ = side;
    DeferTarget_ = target;
    if (!DeferTimer_) {
        DeferTimer_ = new QTimer(this);
        DeferTimer_->setSingleShot(true);
        DeferTimer_->setInterval(5);
        // The kind counts on from mkUtility: target 0 shows mkUtility itself, target 1 the kind
        // after it.
        connect(DeferTimer_, &QTimer::timeout, this, [this] { ShowSideMenu(mkUtility + DeferTarget_, DeferSide_); });
    }
    DeferTimer_->start();
}

void TMorda_fr::EnableOptionMenus() {
    // With no identity unit the empty identity decides each option.
    const TInstrumentIdentity& id = Identity();
    MainMenu_[mkOEConverter]->setEnabled(id.HasOptOptics());
    MainMenu_[mkGenerators]->setEnabled(id.HasOptGenerators());
    MainMenu_[mkTdr]->setEnabled(id.HasGenerators());
    MainMenu_[mkJitter]->setEnabled(TInstrumentIdentity::IsJitterModeAvailable());
}

void TMorda_fr::JitterPlotMessage(int action, int plot, int value) {
    switch (action) {
        // Action 0 clears the plot's bit in each feature; 1 and 2 draw, 1 with -1 and 2 with the
        // given value, only for plots 0 to 6 while a jitter analyser exists.
        case 0: ForEachUiFeature(Life_.Features(), [plot](TUiFeature& f) { f.ClearJitterPlotBit(plot); }); break;
        case 1:
        case 2:
            if (Shell_.Serial().JitterAnalyserExists() && plot >= 0 && plot < 7)
                Shell_.Serial().JitterDrawPlot(plot, action, action == 1 ? -1 : value);
            break;
        default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// Geometry and visibility

void TMorda_fr::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The base class runs first, then the layout follows the new size.
    FormResize(width(), height());
}

void TMorda_fr::FormResize(int W, int H) {
    const int systemRight = btnInstruments_->geometry().x() + btnInstruments_->geometry().width();
    // The layout is first computed with the strip's assumed height; if the strip needs another
    // height at its width, it is computed again with that height.
    Layout_ = ComputeMainLayout(W, H, systemRight);
    auto& strip = static_cast<TRC_RightMenuPanel&>(*rmpPermanentControls_);
    if (const int stripHeight = PermanentControlsHeightFor(strip, Layout_.PermanentControls.Width);
        stripHeight != Layout_.PermanentControls.Height)
        Layout_ = ComputeMainLayout(W, H, systemRight, stripHeight);
    SetPlace(*rmpSystemSontrols_, Layout_.SystemStrip);
    PlaceMainCommandStrip(static_cast<TRC_RightMenuPanel&>(*rmpSystemSontrols_), Layout_.SystemStrip.Width);
    SetPlace(*pnMainMenu_, Layout_.MainMenu);
    PlaceMainMenuButtons(Layout_.MainMenu.Width);
    SetPlace(*rmpPermanentControls_, Layout_.PermanentControls);
    PlacePermanentControls(strip, Layout_.PermanentControls.Width);
    const std::array<TPlace, 2> places = CaptionedSlots(Layout_);
    for (int side : {RightSide, LeftSide}) {
        const TPlace& slot = places[static_cast<std::size_t>(side)];
        // The caption sits CaptionRoom above its slot, clamped at 0 so it never starts above the
        // window.
        CaptionPanel_[side]->setGeometry(slot.Left, std::max(0, slot.Top - CaptionRoom), slot.Width, CaptionHeight);
    }
    if (SideMenus_) SideMenus_->PlaceSideMenus(places[RightSide], places[LeftSide]);
    if (!PanelCreated_) {
        // The display panel is created on the first resize only; later resizes just place it.
        Shell_.Display().CreatePanel();
        PanelCreated_ = true;
    }
    // The acquisition is broken off before the panel moves.
    Life_.BreakAcquisition();
    const TPlace& d = Layout_.DisplayArea;
    // PlacePanel takes height before width: a display area 800 wide and 500 high gives
    // PlacePanel(left, top, 498, 800).
    Shell_.Display().PlacePanel(d.Left, d.Top, d.Height - 2, d.Width);
    ShowMainControls(Shell_.StartInstrumentPresent());
}

void TMorda_fr::PlaceMainMenuButtons(int menuWidth) {
    // Narrower than its eleven buttons, the menu narrows every button alike and keeps them all inside.
    const int width = std::min(ButtonWidth, menuWidth / ButtonsPerRow);
    for (int i = 0; i < MainMenuButtonCount; ++i)
        MainMenu_[i]->setGeometry((i % ButtonsPerRow) * width, (i / ButtonsPerRow) * (ButtonHeight + 1), width,
                                  ButtonHeight);
    // The spare button is found by its object name among the panel's direct children and kept in
    // the last column.
    if (auto* spare = pnMainMenu_->findChild<QWidget*>("ButtonOfMainMenu2", Qt::FindDirectChildrenOnly))
        spare->setGeometry((ButtonsPerRow - 1) * width, ButtonHeight + 1, width, ButtonHeight);
}

std::array<TPlace, 2> CaptionedSlots(const TMainLayout& layout) {
    std::array<TPlace, 2> places{};
    places[RightSide] = layout.RightSlot;
    places[LeftSide] = layout.LeftSlot;
    // A caption never covers the top strip (the System button, Help): where the slot starts too high
    // for its caption, the slot starts lower by as much and its menu scrolls.
    const int lowest = layout.SystemStrip.Top + layout.SystemStrip.Height + 2;
    for (TPlace& slot : places) {
        const int shift = lowest - (slot.Top - CaptionRoom);
        // A strip of height 1 or less moves nothing; otherwise a caption starting 5 pixels too
        // high moves its slot down 5 and shortens it by 5, down to 0.
        if (layout.SystemStrip.Height <= 1 || shift <= 0) continue;
        slot.Top += shift;
        slot.Height = std::max(0, slot.Height - shift);
    }
    return places;
}

void TMorda_fr::ShowMainControls(bool visible) {
    // The wanted state is kept so that ApplyVisibility can combine it with the layout.
    MainControlsVisible_ = visible;
    ApplyVisibility();
}

void TMorda_fr::SetSideMenusHidden(bool hidden) {
    SideMenusHidden_ = hidden;
    // The hidden state is kept even without side menus.
    if (SideMenus_) SideMenus_->SetSideMenusVisible(!hidden);
}

void TMorda_fr::ApplyVisibility() {
    // Each part shows only while the main controls do and the layout marks its place visible, so a
    // window too small for a part hides it.
    const bool v = MainControlsVisible_;
    Shell_.Display().SetPanelVisible(v);
    rmpSystemSontrols_->setVisible(v);
    rmpPermanentControls_->setVisible(v && Layout_.PermanentControls.Visible);
    pnMainMenu_->setVisible(v && Layout_.MainMenu.Visible);
    CaptionPanel_[LeftSide]->setVisible(v && Layout_.LeftSlot.Visible);
    CaptionPanel_[RightSide]->setVisible(v && Layout_.RightSlot.Visible);
}

void TMorda_fr::SetDefaultSize() {
    const QScreen* s = screen();
    // Without a screen a 1920 x 1080 area stands in.
    const QRect area = s ? s->availableGeometry() : QRect(0, 0, 1920, 1080);
    // The frame the window system adds, once the window has one.
    const QSize frame = frameGeometry().size() - size();
    const TPlace p = ComputeDefaultPlace({x(), y(), width(), height()}, {area.x(), area.y(), area.width(), area.height()},
                                         s ? s->devicePixelRatio() : 1.0, frame.width(), frame.height());
    // A maximised or minimised window would ignore resize and move, so its state is cleared first.
    setWindowState(Qt::WindowNoState);
    resize(p.Width, p.Height);
    move(p.Left, p.Top);
}

void TMorda_fr::CreateGuiHandler() {
    TCommandTree* tree = Shell_.CommandTree();
    if (!tree) VT_INTERNAL_ERROR("Morda", "Gui registered without a command tree");
    // The item index is cast to TGuiMode, so these items must stay in the enum's order.
    TRadioOptions options{.Items = "RemoteLocal,RemoteOnly,Invisible"};
    options.AfterChange = [this](THandler& h) {
        SetGuiMode(static_cast<TGuiMode>(static_cast<TRadioSwHandler&>(h).GetItemIndex()));
    };
    tree->Root().AddRadioHandler(GuiKey, options).SetNoSave(true);
}

void TMorda_fr::SetGuiMode(TGuiMode mode) {
    GuiMode_ = mode;
    // Both RemoteOnly and Invisible count as remote.
    Shell_.GuiRemote = mode != TGuiMode::RemoteLocal;
    ApplyGuiMode();
}

void TMorda_fr::ApplyGuiMode() {
    switch (GuiMode_) {
        case TGuiMode::RemoteLocal:
            setEnabled(true);
            setVisible(true);
            break;
        case TGuiMode::RemoteOnly:
            setEnabled(false);
            setVisible(true);
            break;
        // Hiding leaves the enabled state as it was.
        case TGuiMode::Invisible: setVisible(false); break;
    }
}

void TMorda_fr::SetBusy(bool busy) {
    // The whole window, with every child, is disabled while busy.
    setEnabled(!busy);
    if (busy) {
        SetHourglass();
    } else {
        SetNormalCursor();
    }
}

void TMorda_fr::SetHourglass() {
    // The wait cursor is pushed only when no override is set, so repeated calls do not stack.
    if (!QGuiApplication::overrideCursor()) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    repaint();
}

void TMorda_fr::SetNormalCursor() {
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    repaint();
}

void TMorda_fr::PressCommandSwitcher(const char* switcherName) {
    // No child with that object name means the key does nothing.
    if (auto* sw = rmpSystemSontrols_->findChild<TRC_CustomCmmandSwitcher*>(switcherName)) sw->Click();
}

// ---------------------------------------------------------------------------------------------
// Context help

void TMorda_fr::SetWhatsThisMode(bool on) {
    // Only a change reaches SetContextHelpCapture.
    if (on == WhatsThisMode_) return;
    WhatsThisMode_ = on;
    SetContextHelpCapture(*this, on);
}

void TMorda_fr::mousePressEvent(QMouseEvent* event) {
    if (!WhatsThisMode_) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Only a left press looks up a help context, under a wait cursor; any press ends the mode, and
    // a context of 0 or less shows no help.
    if (event->button() == Qt::LeftButton) {
        SetHourglass();
        const int context = FindControlAtPoint(*this, event->globalPosition().toPoint());
        SetNormalCursor();
        if (context > 0) ForEachUiFeature(Life_.Features(), [context](TUiFeature& f) { f.ShowHelpContext(context); });
    }
    SetWhatsThisMode(false);
    event->accept();
}

void TMorda_fr::keyPressEvent(QKeyEvent* event) {
    // Any key ends the mode and is swallowed.
    if (WhatsThisMode_) {
        SetWhatsThisMode(false);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TMorda_fr::changeEvent(QEvent* event) {
    // Any change of activation ends the mode.
    if (event->type() == QEvent::ActivationChange) SetWhatsThisMode(false);
    QWidget::changeEvent(event);
}

}  // namespace vt
