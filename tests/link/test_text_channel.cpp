// The text channel over loopback TCP against the fake instrument.
#include <gtest/gtest.h>

#include <clocale>
#include <thread>

#include "core/InternalError.h"

#include "LinkTestSupport.h"

using namespace vt;
using namespace vt::test;

// Open writes the identity query "Info:IndivData?" first, so it heads the received text compared
// below, and it pushes exactly one status text. Once open, the link reports TCP with both the
// socket flag and the instrument flag set.
TEST(TextChannel, OpenSendsTheIdentityQueryAndCommandsGoOutWithCrLf) {
    TLinkOnFake t;
    TStatusLog texts;
    // The log is attached before Open so that the waiting text pushed during the opening lands in
    // it; status is a reference, so it also sees later pushes.
    t.Link.SetTexts(&texts);
    const std::vector<std::string>& status = texts.Status;
    ASSERT_TRUE(t.Open());
    EXPECT_EQ(t.Link.LinkKind(), TInstrumentLinkKind::Tcp);
    EXPECT_TRUE(t.Link.TcpConnectedFlag());
    EXPECT_TRUE(t.Link.IsInstrumentConnected());
    // The two fixed waits before the socket opens go through the clock.
    EXPECT_EQ(t.Clock.Sleeps, (std::vector<int>{200, 200}));
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0], "Wait few second for established TCP-IP connection...");

    // Each send writes the name, a space, the value and CR LF: the int keeps its sign (-12) and
    // false becomes Off. Reals go through InstrumentFloatText, so 0.000000025 goes out as 2.5E-8
    // and 1/3 as eight significant digits, 0.33333333.
    EXPECT_TRUE(t.Link.SendCommand("Trig:Slope Pos"));
    t.Link.SendIntCommand("Acq:RecLen", -12);
    t.Link.SendOnOffCommand("Gen:Out1:On", false);
    t.Link.SendFloatCommand("TB:DELAY", false, 0.000000025);
    t.Link.SendFloatCommand("Trig:Level", false, 1.0 / 3.0);
    // The last command is awaited before the whole received text is compared, so the fake has
    // taken in all five commands first.
    ASSERT_TRUE(t.Fake.WaitForLine("Trig:Level 0.33333333"));
    EXPECT_EQ(t.Fake.Received(),
              "Info:IndivData?\r\nTrig:Slope Pos\r\nAcq:RecLen -12\r\nGen:Out1:On Off\r\nTB:DELAY 2.5E-8\r\n"
              "Trig:Level 0.33333333\r\n");
}

// A German locale uses a comma as its decimal mark, yet the instrument text keeps a dot and eight
// significant digits: 1234.56789 rounds to 1234.5679, and 123456789.0 switches to the exponent
// form 1.2345679E8. The test is skipped where that locale is not installed.
TEST(TextChannel, RealsUseEightDigitsAndADotWhateverTheLocale) {
    // setlocale with a null name only queries. The name is copied into a string because a later
    // setlocale call may overwrite the text the returned pointer points to.
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no comma locale";
    EXPECT_EQ(TInstrumentLink::InstrumentFloatText(0.000000025), "2.5E-8");
    EXPECT_EQ(TInstrumentLink::InstrumentFloatText(1234.56789), "1234.5679");
    EXPECT_EQ(TInstrumentLink::InstrumentFloatText(-1.5), "-1.5");
    EXPECT_EQ(TInstrumentLink::InstrumentFloatText(123456789.0), "1.2345679E8");
    // The saved locale is restored for the later tests in the same process. The EXPECTs above do
    // not stop the test on failure, so this line still runs.
    std::setlocale(LC_ALL, saved.c_str());
}

// The reply comes back without its CR LF. QueryUpperText appends "?" and upper-cases the reply, so
// the reply "abc" to "Info:Name?" reads as "ABC"; the fake answers "1.0" to the version query with
// no reply set.
TEST(TextChannel, RepliesLoseTheirLineEndAndKeepMarksOtherwise) {
    TLinkOnFake t;
    ASSERT_TRUE(t.Open());
    t.Fake.SetReply("Trig:GetTrigOn?", "TRIG_ON");
    EXPECT_EQ(t.Link.QueryCommand("Trig:GetTrigOn?").Text, "TRIG_ON");
    EXPECT_EQ(t.Link.QueryUpperText("info:getver:fpgafw").Text, "1.0");
    t.Fake.SetReply("Info:Name?", "abc");
    EXPECT_EQ(t.Link.QueryUpperText("Info:Name").Text, "ABC");

    // With a lone LF ending the reply, the text keeps the end-mark bytes after the "0". The
    // whole-reply parse of QueryInt then rejects it and gives QueryFailedInt.
    t.Fake.SetFaults({.LfOnly = true});  // lF alone: the last byte becomes the end mark and stays
    EXPECT_EQ(t.Link.QueryCommand("Info:GetTemp?").Text, "0\xC2\xB6");
    EXPECT_EQ(t.Link.QueryInt("Info:GetTemp"), QueryFailedInt);

    // The two trailing underscores in "12.5__" are the high bytes. The line still ends properly,
    // so no communication error is raised.
    t.Fake.SetFaults({.HighBytes = true});  // bytes above 0x7F read as "_"
    t.Fake.SetReply("Info:Unit?", "12.5");
    EXPECT_EQ(t.Link.QueryCommand("Info:Unit?").Text, "12.5__");
    EXPECT_FALSE(t.Link.CommErrorFlag());
}

// In every case shown, the last byte becomes the line-end mark, whatever it is: in "a\xE9z" the
// "z" is replaced by it. A CR before the last byte becomes a second mark. Empty input gives empty
// text.
TEST(TextChannel, ReplyBytesToTextMarksTheEnd) {
    auto text = [](std::string_view s) {
        return TInstrumentLink::ReplyBytesToText({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
    };
    EXPECT_EQ(text("12.5\r\n"), "12.5\xC2\xAC\xC2\xB6");
    EXPECT_EQ(text("\n"), "\xC2\xB6");
    EXPECT_EQ(text("\r\n"), "\xC2\xAC\xC2\xB6");
    EXPECT_EQ(text("a\xE9z"), "a_\xC2\xB6");
    EXPECT_EQ(text(""), "");
}

// The reply arrives one byte at a time with 5 ms gaps, and later as one piece after 100 ms. Both
// times it parses as 12.5, because reading goes on until the line end arrives within the reply
// time-out.
TEST(TextChannel, AReplyInFragmentsOrLateIsCompleteAtItsLineEnd) {
    TLinkOnFake t;
    ASSERT_TRUE(t.Open());
    t.Fake.SetReply("Info:GetTemp?", "12.5");
    t.Fake.SetFaults({.ReplyFragmentBytes = 1, .FragmentGapMs = 5});
    EXPECT_DOUBLE_EQ(t.Link.QueryFloat("Info:GetTemp"), 12.5);

    t.Fake.SetFaults({.ReplyDelayMs = 100});  // within the reply time-out of the test timing
    EXPECT_DOUBLE_EQ(t.Link.QueryFloat("Info:GetTemp"), 12.5);
}

// Each reply must parse in full: "4x" has a trailing character and "2147483648" is one past the
// int32 maximum, so both give QueryFailedInt. "abc" gives QueryFailedFloat.
TEST(TextChannel, TypedQueriesParseTheWholeReply) {
    TLinkOnFake t;
    ASSERT_TRUE(t.Open());
    t.Fake.SetReply("A?", "42");
    t.Fake.SetReply("B?", "-7");
    t.Fake.SetReply("C?", "4x");
    t.Fake.SetReply("D?", "2147483648");
    t.Fake.SetReply("E?", "1.5E-3");
    t.Fake.SetReply("F?", "abc");
    EXPECT_EQ(t.Link.QueryInt("A"), 42);
    EXPECT_EQ(t.Link.QueryInt("B"), -7);
    EXPECT_EQ(t.Link.QueryInt("C"), QueryFailedInt);
    EXPECT_EQ(t.Link.QueryInt("D"), QueryFailedInt);
    // With the third argument true, a name that already ends in "?" still reaches the "A?" reply,
    // 42.
    EXPECT_EQ(t.Link.QueryInt("A?", 0, true), 42);
    EXPECT_DOUBLE_EQ(t.Link.QueryFloat("E"), 1.5e-3);
    EXPECT_EQ(t.Link.QueryFloat("F"), QueryFailedFloat);
    // A value query carries "? " and the value; the fake answers the value it stored.
    EXPECT_EQ(t.Link.QueryIntParam("Calibr:Gain", 1234), 1234);
    EXPECT_DOUBLE_EQ(t.Link.QueryFloatParam("Calibr:Ofs", 0.25), 0.25);
    // Gain was sent before Ofs. Waiting for the later Ofs line first means the Gain check that
    // follows finds a line already received.
    ASSERT_TRUE(t.Fake.WaitForLine("Calibr:Ofs? 0.25"));
    EXPECT_TRUE(t.Fake.WaitForLine("Calibr:Gain? 1234"));
    // The query waits the given time before reading (through the clock).
    t.Clock.Sleeps.clear();
    // The sleep log is cleared first, so the single 30 ms entry is this query's wait before it
    // reads.
    EXPECT_EQ(t.Link.QueryInt("A", 30), 42);
    EXPECT_EQ(t.Clock.Sleeps, std::vector<int>{30});
}

// No whole line within the time-out, nothing or half a line: the link is lost, and the queries after
// it fail at once, sending nothing, until an idle step has reconnected.
TEST(TextChannel, NoReplyOrHalfALineTimesOutAndTheLinkIsLost) {
    // Each fault runs on a fresh link. After the time-out, the typed queries fail without writing
    // anything, so the fake's lines hold only the opening query and the one timed-out query.
    for (const TFakeFaults& fault : {TFakeFaults{.NoReply = true}, TFakeFaults{.HalfLines = true}}) {
        SCOPED_TRACE(fault.NoReply ? "no reply" : "half lines");
        TLinkOnFake t;
        ASSERT_TRUE(t.Open());
        t.Fake.SetReply("Info:GetTemp?", "12.5");
        t.Fake.SetFaults(fault);
        EXPECT_TRUE(t.Link.QueryCommand("Info:GetTemp?").TimedOut());
        EXPECT_TRUE(t.Link.CommErrorFlag());
        EXPECT_EQ(t.Link.QueryInt("Info:GetTemp"), QueryFailedInt);
        EXPECT_EQ(t.Link.QueryFloat("Info:GetTemp"), QueryFailedFloat);
        EXPECT_TRUE(t.Fake.WaitForLine("Info:GetTemp?"));
        EXPECT_EQ(t.Fake.Lines(), (std::vector<std::string>{"Info:IndivData?", "Info:GetTemp?"}));
    }
}

// The fake answers after 800 ms, past the 500 ms time-out, and the test then sleeps 700 ms so the
// late "1" has arrived. After the reconnection "B" reads 2, not the stale 1, so the late reply is
// not taken as the next query's answer.
TEST(TextChannel, AReplyTooLateForItsQueryDoesNotAnswerTheNextOne) {
    TLinkOnFake t;
    ASSERT_TRUE(t.Open());
    t.Fake.SetReply("A?", "1");
    t.Fake.SetReply("B?", "2");
    t.Fake.SetFaults({.ReplyDelayMs = 800});  // later than the 500 ms reply time-out
    EXPECT_EQ(t.Link.QueryInt("A"), QueryFailedInt);
    t.Fake.SetFaults({});
    std::this_thread::sleep_for(std::chrono::milliseconds(700));  // the late "1" arrives meanwhile
    // The time-out lost the link; the idle steps bring it back.
    for (int i = 0; i < 10 && t.Link.CommErrorFlag(); ++i) t.Link.CommErrorIdleStep();
    ASSERT_FALSE(t.Link.CommErrorFlag());
    EXPECT_EQ(t.Link.QueryInt("B"), 2);
}

// With no socket (kind None or Demo), a send still reports success and ReadReply gives
// NoInstrument. The typed queries give 0 instead of the failure values, and the recheck succeeds.
TEST(TextChannel, WithoutAnInstrumentQueriesGiveZeroAndNothingIsSent) {
    TFakeLinkClock clock;
    TInstrumentLink link(FastTiming(1), &clock);
    for (auto kind : {TInstrumentLinkKind::None, TInstrumentLinkKind::Demo}) {
        link.SetLinkKind(kind);
        EXPECT_FALSE(link.IsInstrumentConnected());
        EXPECT_TRUE(link.SendCommand("Trig:Mode Free"));
        EXPECT_EQ(link.ReadReply().Status, TReplyStatus::NoInstrument);
        EXPECT_EQ(link.QueryInt("Info:GetTemp"), 0);
        EXPECT_EQ(link.QueryFloat("Info:GetTemp"), 0.0);
        EXPECT_TRUE(link.RecheckInstrumentLink());
    }
}

// Passing true as the second argument exempts a send from the break. The three later calls (a
// command, a query and a float command with false) each call the hook once with afterBreak true,
// giving three entries.
TEST(TextChannel, EveryCommandButTheExemptOnesBreaksTheAcquisitionFirst) {
    TLinkOnFake t;
    struct TBreakLog : TLinkAcquisition {
        void BreakAcquisitionHook(bool afterBreak) override {
            EXPECT_TRUE(afterBreak);
            Order.push_back("break");
        }
        std::vector<std::string> Order;
    } acquisition;
    t.Link.SetAcquisition(&acquisition);
    // The reference reads the hook's log as it grows.
    const std::vector<std::string>& order = acquisition.Order;
    ASSERT_TRUE(t.Open());
    EXPECT_TRUE(order.empty());  // the identity query of the opening is exempt
    t.Link.SendCommand("ACQ:GO", true);
    t.Link.SendFloatCommand("TB:DELAY", true, 1e-9);
    EXPECT_TRUE(order.empty());
    t.Link.SendCommand("Trig:Mode Free");
    t.Link.QueryInt("Info:GetTemp");
    t.Link.SendFloatCommand("TB:DELAY", false, 2e-9);
    EXPECT_EQ(order.size(), 3u);
}

// A failed identity answer fails Open and raises the communication error, but the kind stays Tcp,
// so a second Open succeeds over a second connection to the fake.
TEST(TextChannel, TheIdentityAnsweredTimeoutFailsTheOpeningButKeepsTheKind) {
    TLinkOnFake t;
    t.Fake.SetFaults({.IdentityTimeout = true});
    EXPECT_FALSE(t.Open());
    EXPECT_TRUE(t.Link.CommErrorFlag());
    EXPECT_EQ(t.Link.LinkKind(), TInstrumentLinkKind::Tcp);
    t.Fake.SetFaults({});  // a retry closes the earlier connection first and connects anew
    EXPECT_TRUE(t.Open());
    EXPECT_TRUE(t.Fake.WaitUntil([&] { return t.Fake.Connections() == 2; }));
}

// A refused connect makes Open return false, leaves the socket flag clear and resets the kind to
// None. The second status text is the product name from texts.Product with "not found0".
TEST(TextChannel, ARefusedConnectionReportsNotFound) {
    TFakeInstrument fake;
    fake.SetRefusing(true);
    TFakeLinkClock clock;
    TInstrumentLink link(FastTiming(fake.Port()), &clock);
    TStatusLog texts;
    texts.Product = "Scope";
    link.SetTexts(&texts);
    const std::vector<std::string>& status = texts.Status;
    EXPECT_FALSE(link.OpenInstrumentLink(false, Loopback()));
    EXPECT_FALSE(link.TcpConnectedFlag());
    EXPECT_EQ(link.LinkKind(), TInstrumentLinkKind::None);
    ASSERT_EQ(status.size(), 2u);
    EXPECT_EQ(status[1], "Scope not found0");
    TIpAddress invalid;
    // A default-constructed address is rejected by ConnectTcp with EInternalError rather than a
    // false result.
    EXPECT_THROW(link.ConnectTcp(invalid), EInternalError);
}

// The fake closes after two bytes of "12.5". The last received byte, "2", becomes the end mark,
// leaving "1" and the mark. The error flag is set without waiting for the time-out.
TEST(TextChannel, AConnectionClosedMidReplyEntersTheErrorStateAtOnce) {
    TLinkOnFake t;
    ASSERT_TRUE(t.Open());
    t.Fake.SetReply("Info:GetTemp?", "12.5");
    t.Fake.SetFaults({.CloseMidReplyAfter = 2});
    EXPECT_EQ(t.Link.QueryCommand("Info:GetTemp?").Text, "1\xC2\xB6");
    EXPECT_TRUE(t.Link.CommErrorFlag());
    // Sending over the dead connection fails instead of reporting success.
    EXPECT_FALSE(t.Link.SendCommand("Trig:Mode Free"));
}
