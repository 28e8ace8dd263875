/*
 * Parses the automation command-line arguments, owns the automation server and its console, and
 * stands in for the user's dialogs while a remote command runs. TakeAutomationArguments strips its
 * own arguments from the list and yields the port. TAutomationFeature builds a TAutomation once
 * the main window exists, holds client lines until start-up has ended, and at close asks whether
 * connected clients may be dropped. TQuietWhileServingDialogs passes each dialog to the inner
 * dialogs unless a remote command is running; then it shows nothing, gives a fixed answer, reports
 * the text to the client and logs it.
 */
#include "ui/Automation.h"

#include <QString>
#include <charconv>
#include <strings.h>

#include "core/ProgramLog.h"
#include "core/Shell.h"
#include "ui/MainWindow.h"
#include "ui/UserDialogs.h"

namespace vt {

// Edits args in place, so the caller keeps only the arguments not handled here; i advances only
// past kept arguments, since erasing shifts the next one into slot i. A bad or missing port sets
// error and leaves the default or an earlier good port. The word after the flag is always taken as
// its value: {"--automation-port", "-Embedding"} removes both, sets error, and never sets
// *embedding.
std::uint16_t TakeAutomationArguments(std::vector<std::string>& args, std::string& error, bool* embedding) {
    std::uint16_t port = TAutomationServer::DefaultPort;
    if (embedding) *embedding = false;
    for (std::size_t i = 0; i < args.size();) {
        if (::strcasecmp(args[i].c_str(), "-Embedding") == 0) {
            if (embedding) *embedding = true;
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (args[i] == "--automation-port") {
            const bool hasValue = i + 1 < args.size();
            unsigned value = 0;
            bool ok = false;
            if (hasValue) {
                const std::string& v = args[i + 1];
                const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
                // The whole text must parse: "80x" stops early and fails the end check, and
                // "70000" parses as unsigned but fails the bound.
                ok = ec == std::errc() && end == v.data() + v.size() && !v.empty() && value <= 65535;
            }
            if (ok) {
                port = static_cast<std::uint16_t>(value);
            } else {
                error = "--automation-port needs a port number from 0 to 65535 (0 turns the automation server off)";
            }
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                       args.begin() + static_cast<std::ptrdiff_t>(hasValue ? i + 2 : i + 1));
        } else {
            ++i;
        }
    }
    return port;
}

// The service's log lines are forwarded to the console window. Closing the console must not quit
// the application.
TAutomation::TAutomation(TCOMRC::TTreeSource tree) : Service(std::move(tree)), Console(Session) {
    Console.setAttribute(Qt::WA_QuitOnClose, false);
    Service.OnLog = [this](const std::string& line) { Console.AddLogLine(line); };
}

// The log callback captures this, so it is cleared before the object goes.
TAutomation::~TAutomation() { Service.OnLog = nullptr; }

bool TAutomation::StartServer(std::uint16_t port) {
    // Port 0 means the server is off, as the argument error text tells the user. A failed listen
    // is written both to the program log and to the console's log, and the program goes on without
    // the server.
    if (port == 0) return false;
    if (Server.Listen(port)) return true;
    LogProgramLine(Server.ErrorText());
    Service.LogLine(Server.ErrorText());
    return false;
}

// Returns the number of clients still connected, where 0 lets the close go on. Any answer but Yes
// leaves them connected and returns their count. After DisconnectAll the clients are counted
// again.
int TAutomation::CloseQuery(TUserDialogs& dialogs, QWidget* parent) {
    const int clients = Server.ClientCount();
    if (clients == 0) return 0;
    const QString text =
        clients == 1 ? QStringLiteral("1 automation client is connected.") :
                       QStringLiteral("%1 automation clients are connected.").arg(clients);
    if (dialogs.AskYesNoCancel(parent, text + QStringLiteral("\nDisconnect them and close the program?")) !=
        TDialogAnswer::Yes)
        return clients;
    Server.DisconnectAll();
    return Server.ClientCount();
}

void TAutomation::ShowConsole() {
    Console.show();
    Console.raise();
    Console.activateWindow();
    // Already open, it is not shown anew: the field's text is offered selected all the same.
    Console.OfferCommand();
}

namespace {
// A question a remote command met: its text goes into the reply, and the log keeps it with the answer
// taken for the person who was not asked.
void AnswerForClient(TCOMRC& service, const QString& text, const char* answer) {
    service.Report(text.toStdString());
    LogAnswerTaken(text.toStdString(), answer, "asked while a remote command runs");
}

// A message a remote command met: its reply and the log say it.
void TellClient(TCOMRC& service, const std::string& text) {
    service.Report(text);
    LogProgramLine(text);
}
}  // namespace

// With no service getter, or no command running, this returns nullptr and every dialog goes to
// Inner_.
TCOMRC* TQuietWhileServingDialogs::Serving() const {
    TCOMRC* service = Service_ ? Service_() : nullptr;
    return service && service->Running() ? service : nullptr;
}

TDialogAnswer TQuietWhileServingDialogs::AskErrorYesNo(QWidget* parent, const QString& text) {
    TCOMRC* service = Serving();
    if (!service) return Inner_.AskErrorYesNo(parent, text);
    AnswerForClient(*service, text, "Yes");
    return TDialogAnswer::Yes;
}

TDialogAnswer TQuietWhileServingDialogs::AskYesNoCancel(QWidget* parent, const QString& text) {
    TCOMRC* service = Serving();
    if (!service) return Inner_.AskYesNoCancel(parent, text);
    AnswerForClient(*service, text, "Cancel");
    return TDialogAnswer::Cancel;
}

bool TQuietWhileServingDialogs::AskYesNo(QWidget* parent, const QString& text) {
    TCOMRC* service = Serving();
    if (!service) return Inner_.AskYesNo(parent, text);
    AnswerForClient(*service, text, "No");
    return false;
}

bool TQuietWhileServingDialogs::AskOkCancel(QWidget* parent, const QString& text) {
    TCOMRC* service = Serving();
    if (!service) return Inner_.AskOkCancel(parent, text);
    AnswerForClient(*service, text, "Cancel");
    return false;
}

// The callback runs at once, before this returns, rather than after a later user answer.
void TQuietWhileServingDialogs::AskOkCancelLater(QWidget* parent, const QString& text,
                                                 std::function<void(bool ok)> answered) {
    TCOMRC* service = Serving();
    if (!service) {
        Inner_.AskOkCancelLater(parent, text, std::move(answered));
        return;
    }
    AnswerForClient(*service, text, "Cancel");
    answered(false);
}

bool TQuietWhileServingDialogs::ShowInformation(QWidget* parent, const QString& title, const QString& text,
                                                const QString& secondButton) {
    TCOMRC* service = Serving();
    if (!service) return Inner_.ShowInformation(parent, title, text, secondButton);
    AnswerForClient(*service, text, "OK");
    return false;
}

void TQuietWhileServingDialogs::ShowError(QWidget* parent, const QString& text) {
    if (TCOMRC* service = Serving()) {
        TellClient(*service, text.toStdString());
    } else {
        Inner_.ShowError(parent, text);
    }
}

void TQuietWhileServingDialogs::ShowMessage(QWidget* parent, const QString& text) {
    if (TCOMRC* service = Serving()) {
        TellClient(*service, text.toStdString());
    } else {
        Inner_.ShowMessage(parent, text);
    }
}

// The request is left as it was and false is returned, which the caller sees as a cancelled
// dialog.
bool TQuietWhileServingDialogs::ExecSaveDialog(QWidget* parent, TSaveDialogRequest& request) {
    TCOMRC* service = Serving();
    if (!service) return Inner_.ExecSaveDialog(parent, request);
    TellClient(*service, request.Title + ": cancelled, no dialog while a remote command runs");
    return false;
}

bool TQuietWhileServingDialogs::AskColor(QWidget* parent, std::uint32_t& colour) {
    TCOMRC* service = Serving();
    if (!service) return Inner_.AskColor(parent, colour);
    TellClient(*service, "Set Color: cancelled, no dialog while a remote command runs");
    return false;
}

bool TQuietWhileServingDialogs::ExecOpenDialog(QWidget* parent, TSaveDialogRequest& request) {
    TCOMRC* service = Serving();
    if (!service) return Inner_.ExecOpenDialog(parent, request);
    TellClient(*service, request.Title + ": cancelled, no dialog while a remote command runs");
    return false;
}

TAutomationFeature::TAutomationFeature(TShell& shell, TUserDialogs& dialogs, std::uint16_t port)
    : Shell_(shell), Dialogs_(dialogs), Port_(port) {}

// The deferral callback captures this, so it must not outlive the feature.
TAutomationFeature::~TAutomationFeature() { Shell_.DeferRemoteReply = nullptr; }

void TAutomationFeature::WindowCreated(TMorda_fr& window, TSideMenus&, TKitContext&) {
    Window_ = &window;
    // The tree source calls Shell_.CommandTree() each time it is used, rather than once here.
    Automation_ = std::make_unique<TAutomation>([this] { return Shell_.CommandTree(); });
    // This yields nullptr while no TAutomation exists.
    Shell_.DeferRemoteReply = [this]() -> TLaterReply { return Automation_ ? Automation_->Service.DeferReply() : nullptr; };
    // A client may connect as soon as the port opens; its lines wait until the start-up has ended, so
    // that no command meets a program half started (an instrument switch, a run that needs the
    // acquisition).
    Automation_->Server.SetHolding(!StartUpEnded_);
    Automation_->StartServer(Port_);
}

// This may run before or after WindowCreated. If it runs before, the flag alone carries the state,
// and WindowCreated reads it when it sets the holding.
void TAutomationFeature::StartUpEnded(TShell&) {
    StartUpEnded_ = true;
    if (Automation_) Automation_->Server.SetHolding(false);
}

void TAutomationFeature::WindowGone() { Window_ = nullptr; }

void TAutomationFeature::ShowConsole(QWidget*) {
    if (Automation_) Automation_->ShowConsole();
}

// Returns how many clients still keep the program open. 0 lets it close, and with no TAutomation
// there are none.
int TAutomationFeature::ClientsHoldingProgram() {
    // The program ends by a signal: its clients are let go unasked.
    if (Shell_.CloseUnasked && Automation_) {
        Automation_->Server.DisconnectAll();
        return Automation_->Server.ClientCount();
    }
    return Automation_ ? Automation_->CloseQuery(Dialogs_, Window_) : 0;
}

}  // namespace vt
