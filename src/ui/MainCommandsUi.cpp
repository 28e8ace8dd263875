/*
 * Implements the window's side of the main commands: the start-up splash, the screen host over the
 * display area, the command hints, clipboard copies, printing, the printer setup box, the About
 * box and help. The start-up calls ShowSplash, SplashStatus, SplashSleep and CloseSplash in turn,
 * then WindowCreated; WindowGone undoes it. Window_ and Host_ are set only between WindowCreated
 * and WindowGone, and the commands that need the window return early or return false outside that
 * span. An event filter on the window re-places the host after each resize, and the timed hints
 * are attached to that host.
 */
#include "ui/MainCommandsUi.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>

#include "core/CommandTree.h"
#include "core/Handlers.h"
#include "core/ProgramLog.h"
#include "core/Shell.h"
#include "display/ScopeDisplayServices.h"
#include "link/InstrumentIdentity.h"
#include "ui/MainWindow.h"
#include "ui/ScreenCapture.h"
#include "ui/UserDialogs.h"
#include "ui/controls/CommandSwitchers.h"
#include "ui/dialogs/AboutForm.h"
#include "ui/dialogs/SplashForm.h"

namespace vt {

namespace {

// Element 21 ("Screen") of the display colours: the captures replace it; black without the colours.
TColor ScreenElementColor(TShell& shell) {
    // Only the low 24 bits of the background value are kept, so the top byte never reaches the
    // capture's colour.
    const IColorSettings* colors = shell.CommandTree() ? shell.CommandTree()->ColorSettings() : nullptr;
    return colors ? TColor(colors->BackgroundColor().Value & 0x00FFFFFFu) : clBlack;
}

THintStack* HintsOf(TShell& shell) {
    // The hint stack exists only when the display is a TScopeDisplayServices; otherwise null is
    // returned and callers skip attaching hints.
    auto* services = dynamic_cast<TScopeDisplayServices*>(&shell.Display());
    return services ? &services->Hints() : nullptr;
}

}  // namespace

// Follows the window's size: the screens' place is the display area.
class TMainCommandsUi::TWindowWatcher : public QObject {
public:
    explicit TWindowWatcher(TMainCommandsUi& owner) : Owner_(owner) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The window lays itself out in its own handler, after this filter: place the host after it.
        if (event->type() == QEvent::Resize)
            QMetaObject::invokeMethod(this, [this] { Owner_.PlaceScreenHost(); }, Qt::QueuedConnection);
        // The base result is returned, so the resize still reaches the window's own handler.
        return QObject::eventFilter(watched, event);
    }

private:
    TMainCommandsUi& Owner_;
};

TMainCommandsUi::TMainCommandsUi(TShell& shell, TUserDialogs& dialogs, THelpViewer::TOpenUrl openUrl)
    : Shell_(shell), Dialogs_(dialogs), Help_(shell.Folders.HelpFile, dialogs, std::move(openUrl)) {}

TMainCommandsUi::~TMainCommandsUi() = default;

void TMainCommandsUi::AttachToProgram(TShell& shell) {
    // The folders are known now.
    Help_.SetHelpFile(shell.Folders.HelpFile);
    // With an empty help path, no help pages are installed.
    if (!shell.Folders.HelpFile.empty()) InstallHelpPages(shell.Folders.HelpFile);
}

// --- splash ---

void TMainCommandsUi::ShowSplash() {
    // Assigning a new form deletes any splash already shown.
    Splash_ = std::make_unique<TSplashForm>();
    Splash_->show();
    // Paints at once, since no event loop runs yet to handle a queued update.
    Splash_->repaint();
}

void TMainCommandsUi::SplashStatus(const std::string& status) {
    if (Splash_) Splash_->SetStatus(QString::fromStdString(status));
}

void TMainCommandsUi::SplashSleep(int ms) {
    // RunMainBlock passes max(0, 500 - elapsed), so a preparation slower than 500 ms gives 0 and
    // no wait.
    if (!Splash_ || ms <= 0) return;
    // Sleeps while keeping the splash painted: each pass blocks until an event comes, at the latest
    // the timer's at the end, instead of returning at once and spinning the processor.
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(ms);
    // Ends at whichever comes first: the elapsed time reaching ms or the single-shot timer firing.
    // With ms = 120, the loop exits after about 120 ms.
    while (elapsed.elapsed() < ms && wake.isActive())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
}

// Deleting the form closes it, and later SplashStatus calls do nothing.
void TMainCommandsUi::CloseSplash() { Splash_.reset(); }

// --- the window ---

void TMainCommandsUi::WindowCreated(TMorda_fr& window, TSideMenus&, TKitContext&) {
    Window_ = &window;
    // Parented to the window, the host dies with it, and the QPointer then reads null.
    Host_ = new TScreenHost(&window);
    Host_->setObjectName(QStringLiteral("ScreenHost"));
    Watcher_ = std::make_unique<TWindowWatcher>(*this);
    window.installEventFilter(Watcher_.get());
    // Placed now, since no resize need come before the first showing.
    PlaceScreenHost();
    SetCommandHints();
}

void TMainCommandsUi::WindowGone() {
    // The setup box uses the printer, which may go before the window's children.
    delete PrinterSetup_.data();
    // Detaches the hints from the host, which goes with the window.
    if (THintStack* hints = HintsOf(Shell_)) hints->Attach(nullptr, 0, 0, 0);
    if (Window_ && Watcher_) Window_->removeEventFilter(Watcher_.get());
    Watcher_.reset();
    Window_ = nullptr;
    Host_ = nullptr;
}

void TMainCommandsUi::PlaceScreenHost() {
    if (!Window_ || !Host_) return;
    const TPlace& area = Window_->Layout().DisplayArea;
    Host_->setGeometry(area.Left, area.Top, area.Width, area.Height);
    Host_->raise();
    Host_->show();
    // Until the display panel exists the hints sit at the top of its place, across its width.
    if (THintStack* hints = HintsOf(Shell_)) hints->Attach(Host_.data(), 0, area.Width, 0);
}

void TMainCommandsUi::SetCommandHints() {
    // The hint names the menu item the command remembers: what a click on the face would do.
    auto hintOf = [this](const char* switcherName, const char* key) {
        // Found by object name among the system controls; a missing switcher gets no hint.
        auto* sw = Window_->SystemControls().findChild<TRC_MainCommandSwitcher*>(QLatin1String(switcherName));
        if (!sw) return;
        // Runs on each update of the switcher, so the hint follows the item the handler currently
        // remembers.
        sw->SetOnUpdateMe([this, key](TRC_Switcher& s) {
            auto& cmd = static_cast<TRC_MainCommandSwitcher&>(s);
            auto* handler = dynamic_cast<TMainCommandHandler*>(cmd.GetHandler());
            if (!handler) return;
            const int item = handler->CurrentIndex();
            // An index outside the menu, such as -1, leaves the word empty, and "%s" is then
            // removed.
            const QString word = item >= 0 && item < cmd.MenuItems().size() ? cmd.MenuItems()[item] : QString();
            QString text = QString::fromStdString(Shell_.LangStr(key));
            text.replace(QLatin1String("%s"), word);
            cmd.setToolTip(text);
        });
    };
    hintOf("mcsAutoscale", "AutoscaleAs____signal");
    hintOf("mcsCopy", "Copy____ToClipboard");
}

static QRect DisplayRectOf(TMorda_fr& window) {
    const TPlace& area = window.Layout().DisplayArea;
    // A hidden display area gives an empty rectangle to the capture.
    return area.Visible ? QRect(area.Left, area.Top, area.Width, area.Height) : QRect();
}

void TMainCommandsUi::CopyScreenToClipboard(int kind) {
    if (Window_) vt::CopyScreenToClipboard(*Window_, kind, DisplayRectOf(*Window_), ScreenElementColor(Shell_));
}

// --- printing ---

bool TMainCommandsUi::PrintWindow(bool ask) {
    if (!Window_) return false;
    // A "No" answer still returns true: the command is handled, with nothing printed.
    if (ask && !Dialogs_.AskYesNo(Window_, QString::fromStdString(Shell_.LangStr("WantToPrint")))) return true;
    // An asked print reports failures in a box; an unasked one counts as remote.
    return PrintImage(!ask);
}

bool TMainCommandsUi::PrintImage(bool remote) {
    if (!Window_) return false;
    const QImage image = CaptureBitmap(*Window_, 2, {}, ScreenElementColor(Shell_));
    std::unique_ptr<QPrinter> own;
    // Printer_ exists only after PrinterSetup; until then each print makes its own printer.
    QPrinter* printer = Printer_.get();
    if (!printer) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        own = info.isNull() ? std::make_unique<QPrinter>() : std::make_unique<QPrinter>(info);
        printer = own.get();
        if (info.isNull()) {
            // No printer: a PDF below the data root, named by date and time; a print within the same
            // second gets the next free number after that name, so that no print replaces another.
            const QString folder = QString::fromStdString(Shell_.Folders.InstallFolder) + QStringLiteral("Prints");
            QDir().mkpath(folder);
            const QString stem =
                folder + QLatin1Char('/') + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
            QString file = stem + QStringLiteral(".pdf");
            // If "stem.pdf" exists, "stem (2).pdf" is tried, then "stem (3).pdf", until a name is
            // free.
            for (int n = 2; QFileInfo::exists(file); ++n) file = stem + QStringLiteral(" (%1).pdf").arg(n);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(file);
            LastPdf_ = file.toStdString();
        }
    }
    QPainter painter;
    if (!painter.begin(printer)) {
        // A remote failure goes to the program message; otherwise an error box opens over the
        // window.
        if (remote) Shell_.ShowProgramMessage("Printing failed.", false);
        else Dialogs_.ShowError(Window_, QStringLiteral("Printing failed."));
        return false;
    }
    const QRect page = painter.viewport();
    QSize size = image.size();
    // An 800x600 image on a 4000x5000 page scales to 4000x3000 and is drawn from the page's
    // top-left.
    size.scale(page.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(page.topLeft(), size), image);
    painter.end();
    // Also true when the kept printer was set to PDF in the setup box; the hint lasts 5000 ms.
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty())
        Shell_.Display().PushHint("Printed to " + printer->outputFileName().toStdString(), 5000);
    return true;
}

bool TMainCommandsUi::PrinterSetup() {
    if (NoVisibleScreen()) {
        LogAnswerTaken("Print Setup", "Cancel", kNoScreenToAnswerOn);
        return false;
    }
    // Made once and kept, so every later print uses the choices made in the box.
    if (!Printer_) Printer_ = std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter());
    // A second call while the box is open only raises the open one.
    if (!PrinterSetup_) {
        PrinterSetup_ = new QPrintDialog(Printer_.get(), Window_);
        // After closing, the box deletes itself and the QPointer goes null, so the next call opens
        // a new box.
        PrinterSetup_->setAttribute(Qt::WA_DeleteOnClose);
        PrinterSetup_->open();
    }
    PrinterSetup_->raise();
    PrinterSetup_->activateWindow();
    return true;
}

// --- help ---

void TMainCommandsUi::EnterContextHelp() {
    if (Window_) Window_->SetWhatsThisMode(true);
}

void TMainCommandsUi::ShowAbout() {
    TAboutTexts texts;
    // Without an identity unit, only the name of the instrument the start chose is shown.
    if (TInstrumentIdentityUnit* unit = Shell_.Identity()) {
        texts.InstrumentName = unit->Identity.GetInstrumentName();
        texts.KindName = unit->Identity.GetInstrumentKindName([this](std::string_view key) { return Shell_.LangStr(key); });
        texts.HasOptLAN = unit->Identity.HasOptLAN();
    } else {
        texts.InstrumentName = Shell_.StartInstrumentName;
    }
    TAboutForm about(texts, Window_);
    // Empty function objects here leave their buttons disabled.
    about.ShowInstrumentInfo = ShowInstrumentInfo;
    about.ShowTcpIpProperties = ShowTcpIpProperties;
    about.exec();
}

// Window_ may be null here, before the window exists or after it is gone.
void TMainCommandsUi::ShowHelpContext(int context) { Help_.ShowHelpContext(context, Window_); }

}  // namespace vt
