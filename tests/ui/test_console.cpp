// The console window, the automation arguments, the close query with clients connected.
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "core/CommandTree.h"
#include "ui/Automation.h"

using namespace vt;
using namespace vt::test;

namespace {

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Trig:Source takes one of three items; the test sets it to Ch2 and later reads it back
        // with a query.
        tree->Root().AddRadioHandler("Trig:Source", {.Items = "Ch1, Ch2, Ext"});
        // Each Wfm:Data query replies with whatever wfm holds at that moment, so a test controls
        // the preview's input by setting wfm before it sends the query.
        tree->Root().AddGpibStringHandler("Wfm:Data", 0, [this](std::string_view, bool, std::uint8_t, std::string& reply) {
            reply = wfm;
        });
    }
    // Sets the text and clicks Send directly, without the keyboard path the first test uses for
    // typed commands.
    void Send(const QString& text) {
        a.Console.ComboBox1().setEditText(text);
        a.Console.Button1().click();
    }
    QString Log() { return a.Console.Memo1().toPlainText(); }
    // Takes the label's pixmap as an image so single pixels can be compared.
    QImage Preview() { return a.Console.Image1().pixmap().toImage(); }

    // tree is declared before a, so it exists when a is built; a's lambda reads tree.get() only
    // when called.
    std::unique_ptr<TCommandTree> tree = CreateCommandTree();
    TAutomation a{[this] { return tree.get(); }};
    std::string wfm;
};

TEST_F(ConsoleTest, StartsHiddenWithPresetsAndShowsRepliesBeepsAndPreview) {
    EXPECT_FALSE(a.Console.isVisible());
    EXPECT_EQ(a.Console.ComboBox1().currentText(), "*Run");
    // The combo box starts with 16 preset commands, and "*Run" is current.
    EXPECT_EQ(a.Console.ComboBox1().count(), 16);
    EXPECT_EQ(a.Console.Button1().text(), "Send");
    EXPECT_EQ(a.Console.btnClose().text(), "Exit");
    a.ShowConsole();
    EXPECT_TRUE(a.Console.isVisible());

    // The field opens with its text selected: what the user types replaces it (the keys go to the
    // box, which holds the focus and hands them to its field).
    QWidget* field = &a.Console.ComboBox1();
    // The text is selected, so these keys replace "*Run" instead of appending to it.
    QTest::keyClicks(field, "Trig:Source Ch2");
    EXPECT_EQ(a.Console.ComboBox1().currentText().toStdString(), "Trig:Source Ch2");
    QTest::keyClick(field, Qt::Key_Return);
    // A setting command produces no reply: the console beeps once and logs nothing.
    EXPECT_EQ(a.Console.Beeps(), 1);
    EXPECT_EQ(Log(), "");
    // After a send the field's text is selected again: the next command replaces it, Return sends it.
    QTest::keyClicks(field, "Trig:Source?");
    EXPECT_EQ(a.Console.ComboBox1().currentText().toStdString(), "Trig:Source?");
    QTest::keyClick(field, Qt::Key_Return);
    // A query's reply is logged after "--> ".
    EXPECT_EQ(Log(), "--> TRIG:SOURCE CH2\n");
    // Each sent command is appended after the 16 presets, at indices 16 and 17, giving 18 items.
    EXPECT_EQ(a.Console.ComboBox1().count(), 18);
    EXPECT_EQ(a.Console.ComboBox1().itemText(16), "Trig:Source Ch2");
    EXPECT_EQ(a.Console.ComboBox1().itemText(17), "Trig:Source?");
    EXPECT_EQ(a.Console.ComboBox1().currentText(), "Trig:Source?");
    // F4 with the console open offers the field's text selected too, whatever was typed into it.
    QTest::keyClicks(field, "Trig");
    // Reopening the shown console selects the field's text again, so the stray "Trig" typed above
    // is replaced, not extended.
    a.ShowConsole();
    QTest::keyClicks(field, "Trig:Source Ext");
    EXPECT_EQ(a.Console.ComboBox1().currentText().toStdString(), "Trig:Source Ext");

    const QRgb face = a.Console.palette().color(QPalette::Window).rgb();
    // Before any waveform, the preview is filled with the window's background colour.
    EXPECT_EQ(Preview().pixel(0, 0), face);
    wfm = "WFM:DATA 0, 10";
    Send("Wfm:Data?");
    const QImage p = Preview();
    // The preview is 256 by 64 pixels; the waveform reply draws it white at (0,63) and (128,0) and
    // black at (0,0).
    ASSERT_EQ(p.size(), QSize(256, 64));
    EXPECT_EQ(p.pixel(0, 63), qRgb(255, 255, 255));
    EXPECT_EQ(p.pixel(128, 0), qRgb(255, 255, 255));
    EXPECT_EQ(p.pixel(0, 0), qRgb(0, 0, 0));
    for (int i = 0; i < 4; ++i) Send("Trig:Source?");
    // After four replies that carry no waveform, the preview is expected back at the window
    // colour.
    EXPECT_EQ(Preview().pixel(0, 63), face);

    a.Console.btnClose().click();
    EXPECT_FALSE(a.Console.isVisible());
    // Opened again, the last command is offered selected.
    a.ShowConsole();
    QTest::keyClicks(field, "Trig:Source Ext");
    EXPECT_EQ(a.Console.ComboBox1().currentText().toStdString(), "Trig:Source Ext");
}

TEST_F(ConsoleTest, AutomationTrafficIsLoggedAndTheLogStaysWithinItsLimit) {
    // Listen(0) takes a free port, which Port() then reports.
    ASSERT_TRUE(a.Server.Listen(0));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, a.Server.Port());
    ASSERT_TRUE(RunLoopUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));
    client.write("NOSUCH?\n");
    ASSERT_TRUE(RunLoopUntil([&] { return client.canReadLine(); }));
    EXPECT_EQ(client.readLine(), "ERROR\n");
    // While the console is hidden, traffic is not shown in the widget; showing it brings in the
    // lines logged so far.
    EXPECT_EQ(Log(), "") << "a hidden console costs the traffic nothing";
    a.ShowConsole();
    EXPECT_EQ(Log(), "Received --> NOSUCH?\n    Returned --> ERROR\n");

    // While shown, lines reach the widget once per turn of the event loop, the log within its limit.
    std::string reply;
    // Each loop adds a 40000-character command, so the log soon passes LogLimit. Each turn then
    // checks that the widget stays within the limit and matches the session log.
    const std::string big(40000, 'q');
    for (int i = 0; i < 5; ++i) {
        a.Service.ExecCommand(big, reply);
        a.Service.ExecCommand("NOSUCH?", reply);
        RunLoopFor(1);
        ASSERT_LE(static_cast<std::size_t>(Log().size()), TConsoleLog::LogLimit);
        ASSERT_EQ(Log().toStdString(), a.Session.Log.Text()) << "the widget shows the log as it stands";
    }
    EXPECT_TRUE(Log().endsWith("Received --> NOSUCH?\n    Returned --> ERROR\n"));
    // Once the log has been trimmed, it holds the " . . . . . . ." marker line.
    EXPECT_TRUE(Log().contains(" . . . . . . .\n"));
    a.Console.hide();
}

TEST_F(ConsoleTest, CloseQueryOffersToDisconnectTheClients) {
    TScriptedDialogs dialogs;
    // With no clients connected, CloseQuery returns 0 and asks nothing.
    EXPECT_EQ(a.CloseQuery(dialogs, nullptr), 0);
    EXPECT_TRUE(dialogs.Asked.empty());

    EXPECT_FALSE(a.StartServer(0)) << "0 turns the server off";
    ASSERT_TRUE(a.Server.Listen(0));
    QTcpSocket c1, c2;
    c1.connectToHost(QHostAddress::LocalHost, a.Server.Port());
    c2.connectToHost(QHostAddress::LocalHost, a.Server.Port());
    // Waits until the server has counted both clients before asking.
    ASSERT_TRUE(RunLoopUntil([&] { return a.Server.ClientCount() == 2; }));
    dialogs.Answers = {TDialogAnswer::No};
    // Answered No, CloseQuery returns the client count, 2, and asks exactly one question.
    EXPECT_EQ(a.CloseQuery(dialogs, nullptr), 2);
    ASSERT_EQ(dialogs.Asked.size(), 1u);
    EXPECT_NE(dialogs.Asked[0].find("2 automation clients are connected."), std::string::npos) << dialogs.Asked[0];
    EXPECT_NE(dialogs.Asked[0].find("Disconnect them"), std::string::npos);

    dialogs.Answers = {TDialogAnswer::Yes};
    // Answered Yes, CloseQuery returns 0 and drops both clients; the wait confirms that each
    // socket became unconnected.
    EXPECT_EQ(a.CloseQuery(dialogs, nullptr), 0);
    EXPECT_TRUE(RunLoopUntil([&] {
        return c1.state() == QAbstractSocket::UnconnectedState && c2.state() == QAbstractSocket::UnconnectedState;
    }));
}

TEST(AutomationArguments, PortEmbeddingAndBadNumbers) {
    std::string error;
    std::vector<std::string> args{"Absent", "-Embedding", "--automation-port", "6000", "--home", "/x"};
    bool embedding = false;
    // The port pair and "-Embedding" are removed and reported, while the other arguments stay in
    // their order.
    EXPECT_EQ(TakeAutomationArguments(args, error, &embedding), 6000);
    EXPECT_TRUE(embedding) << "taken out, and remembered for the quiet start";
    EXPECT_EQ(args, (std::vector<std::string>{"Absent", "--home", "/x"}));
    EXPECT_EQ(error, "");

    args = {"--automation-port", "0"};
    // Port 0 is accepted as a value, with no error.
    EXPECT_EQ(TakeAutomationArguments(args, error), 0);
    EXPECT_TRUE(args.empty());

    args = {"/embedding"};
    // The slash form is not taken, so it stays in args and the default port is returned.
    EXPECT_EQ(TakeAutomationArguments(args, error), TAutomationServer::DefaultPort);
    EXPECT_EQ(args.size(), 1u) << "only the dash form is the system's";

    // Out of range, negative, trailing characters or empty: each gives the default port and an
    // error, and the pair is still removed.
    for (const char* bad : {"65536", "-1", "12x", ""}) {
        args = {"--automation-port", bad};
        error.clear();
        EXPECT_EQ(TakeAutomationArguments(args, error), TAutomationServer::DefaultPort) << bad;
        EXPECT_FALSE(error.empty()) << bad;
        EXPECT_TRUE(args.empty());
    }
    // A flag with no value also gives the default port and an error.
    args = {"--automation-port"};
    error.clear();
    EXPECT_EQ(TakeAutomationArguments(args, error), TAutomationServer::DefaultPort);
    EXPECT_FALSE(error.empty());
}

}  // namespace
