/*
 * Drives one instrument over USB or TCP: opening and probing the link, sending text commands and
 * reading their replies, receiving the little-endian sample stream of an acquisition, and running
 * the communication-error state with its idle-time recovery. Text replies land in Text_, counted
 * by TextCount_, and stream bytes land in the word buffer tracked by ByteCount_, WordsReceived_
 * and WordsHanded_; SendCommand and ResetWords reset these. An acquisition runs as
 * StartAcquisition, then repeated ReadBinaryBlock calls until the end word, or
 * BreakRunningAcquisition. Transfer failures call EnterCommError, and CommErrorIdleStep, called
 * repeatedly, waits a grace number of calls, then reprobes the link and asks the recovery call-up
 * to reread and resend. Call-ups for acquisition, error reports, recovery and texts are set once
 * and fall back to shared default objects.
 */
#include "link/InstrumentLink.h"
#include "core/AsciiText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>

#include "core/InternalError.h"
#include "core/DotNumberText.h"
#include "core/ScopeGuards.h"
#include "link/UsbTransport.h"

namespace vt {

// The stream's words are little-endian on the wire and are used in place.
static_assert(std::endian::native == std::endian::little, "the sample stream is read in place as little-endian words");

namespace {

// Source unit name passed with every internal error raised here.
constexpr const char* Unit = "PriborInterface";
// What the instrument answers when its own read timed out.
constexpr std::string_view InstrumentTimeoutAnswer = "TIMEOUT";
// Sent after a stream chunk over TCP to ask for the next; it ends in CR LF like a command line.
constexpr std::uint8_t ChunkRequest[] = {0x00, 0x0D, 0x0A};

// Commands are sent in the single-byte code page: Latin-1 of the UTF-8 text, "?" for the rest.
std::string ToAnsi(std::string_view utf8) {
    std::string out;
    // Two spare bytes for the CR LF that SendCommand appends.
    out.reserve(utf8.size() + 2);
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            // Lead bytes 0xC2 and 0xC3 encode U+0080..U+00FF, whose low eight bits are the byte
            // itself: C3 A9 gives 0xE9.
            out.push_back(static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F)));
        } else if (c >= 0xC0) {
            // Any other lead byte, or 0xC2 and 0xC3 at the very end, gives one "?" and its
            // continuation bytes are skipped; a stray continuation byte gives nothing.
            out.push_back('?');
            while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) ++i;
        }
    }
    return out;
}

std::span<const std::uint8_t> AsBytes(const std::string& s) {
    // A view over the string's bytes, valid only while the string lives unchanged, as it does for
    // the sends below that use it at once.
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A call-up is set once: a second one would silently take the first one's place.
template <class T>
void SetCallUp(T*& slot, T* callUp) {
    // Clearing with null and setting the same object again are both allowed.
    if (slot && callUp && slot != callUp) VT_INTERNAL_ERROR(Unit, "Link call-up set twice");
    slot = callUp;
}

// Blanks on both sides and a leading '+' are dropped; anything else left over, or a value outside
// 32 bits, gives false.
bool ParseInt32(std::string_view text, std::int32_t& value) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

// Without a clock the link's own OwnClock_ is used; a supplied clock is held by reference and must
// outlive the link.
TInstrumentLink::TInstrumentLink(TLinkTiming timing, TLinkClock* clock,
                                 std::function<std::unique_ptr<TUsbApi>()> usbApi)
    : Timing_(timing), Clock_(clock ? *clock : OwnClock_), UsbApiFactory_(std::move(usbApi)) {}

TInstrumentLink::~TInstrumentLink() = default;

TUsbTransport& TInstrumentLink::Usb() {
    // The transport is made on first use, from the injected factory when one is given; the write
    // timeout is applied once, at creation.
    if (!Usb_) {
        Usb_ = std::make_unique<TUsbTransport>(UsbApiFactory_ ? UsbApiFactory_() : MakeLibUsbApi());
        Usb_->Binding().SetWriteTimeout(static_cast<unsigned>(Timing_.UsbWriteTimeoutMs));
    }
    return *Usb_;
}

void TInstrumentLink::SetAcquisition(TLinkAcquisition* acquisition) { SetCallUp(Acquisition_, acquisition); }
void TInstrumentLink::SetCommErrorReport(TCommErrorReport* report) { SetCallUp(Report_, report); }
void TInstrumentLink::SetRecovery(TLinkRecovery* recovery) { SetCallUp(Recovery_, recovery); }
void TInstrumentLink::SetTexts(TLinkTexts* texts) { SetCallUp(Texts_, texts); }

TLinkAcquisition& TInstrumentLink::Acquisition() const {
    // A shared default object stands in while no call-up is set, so callers need no null checks;
    // the three accessors below do the same.
    static TLinkAcquisition none;
    return Acquisition_ ? *Acquisition_ : none;
}

TCommErrorReport& TInstrumentLink::Report() const {
    static TCommErrorReport none;
    return Report_ ? *Report_ : none;
}

TLinkRecovery& TInstrumentLink::Recovery() const {
    static TLinkRecovery none;
    return Recovery_ ? *Recovery_ : none;
}

TLinkTexts& TInstrumentLink::Texts() const {
    static TLinkTexts none;
    return Texts_ ? *Texts_ : none;
}

std::string TInstrumentLink::Lang(std::string_view key, std::string_view builtIn) const {
    return Texts().LangText(key, builtIn);
}

void TInstrumentLink::EnterCommError() {
    // The idle count restarts only when the error state is newly entered outside recovery, so
    // failures during CommErrorIdleStep's recovery do not restart the grace period.
    if (!CommErrorFlag_ && !Recovering_) CommErrIdleCount_ = 0;
    CommErrorFlag_ = true;
}

void TInstrumentLink::LeaveCommError() { CommErrorFlag_ = false; }

// ---------------------------------------------------------------------------------------- opening

bool TInstrumentLink::OpenInstrumentLink(bool useUsb, const TIpAddress& address) {
    const TDepthScope busy(BusyDepth_);
    // Both transports are closed first, so an earlier USB or TCP link never stays open beside the
    // new one.
    DisconnectInstrument(true);
    bool opened = false;
    if (useUsb) {
        // From here on, USB send and read failures are also shown in the splash status.
        UsbFailuresToStatus_ = true;
        opened = OpenInstrumentUsb();
        if (opened) {
            Kind_ = TInstrumentLinkKind::Usb;
        } else {
            // A failed open is closed again so that the transport is left closed.
            CloseInstrumentUsb();
        }
    } else {
        opened = ConnectTcp(address);
        if (opened) Kind_ = TInstrumentLinkKind::Tcp;
    }
    if (!opened) return false;
    // The first query probes the new link; it is exempt, so no acquisition is broken, and only
    // whether a reply comes matters.
    SendCommand("Info:IndivData?", true);
    if (ReadReply().TimedOut()) {
        EnterCommError();
        return false;
    }
    return true;
}

bool TInstrumentLink::ConnectTcp(const TIpAddress& address) {
    const TDepthScope busy(BusyDepth_);
    // An invalid address is a programming error, not a failed connection.
    if (!address.Valid) VT_INTERNAL_ERROR(Unit, "ConnectTcp with an invalid address");
    TcpConnected_ = false;
    const std::string text = std::to_string(address.Bytes[0]) + "." + std::to_string(address.Bytes[1]) + "." +
                             std::to_string(address.Bytes[2]) + "." + std::to_string(address.Bytes[3]);
    // Each call makes a new connection object and drops any earlier one.
    Tcp_ = std::make_unique<TMyTSPIPPribor>(text, Timing_.TcpPort);
    Clock_.SleepMs(Timing_.TcpPreConnectWaitMs);
    // Whether the connection reports itself open between the two waits is kept as 0 or 1 and
    // appended to the not-found status.
    const int activeBefore = Tcp_->IsOpen() ? 1 : 0;
    Clock_.SleepMs(Timing_.TcpPreConnectWaitMs);
    Texts().SplashStatus(Lang("WaitTCP_IP", "Wait few second for established TCP-IP connection..."));
    TcpConnected_ = Tcp_->Connect(Timing_.TcpConnectWaitMs);
    if (!TcpConnected_)
        Texts().SplashStatus(Texts().ProductName() + Lang("_not_found", " not found") + std::to_string(activeBefore));
    return TcpConnected_;
}

void TInstrumentLink::DisconnectInstrument(bool bothTransports) {
    // With bothTransports false only the transport of the current kind is closed; Kind_ itself is
    // left unchanged.
    if (bothTransports || Kind_ == TInstrumentLinkKind::Usb) CloseInstrumentUsb();
    if (bothTransports || Kind_ == TInstrumentLinkKind::Tcp) {
        Tcp_.reset();
        TcpConnected_ = false;
    }
}

bool TInstrumentLink::OpenInstrumentUsb() {
    const TDepthScope busy(BusyDepth_);
    try {
        // Open failures arrive as exceptions; their text is kept in LastUsbError_, and a success
        // clears it.
        Usb().Open(static_cast<unsigned>(Timing_.UsbFlushTimeoutMs));
        LastUsbError_.clear();
        return true;
    } catch (const std::exception& e) {
        LastUsbError_ = e.what();
        EnterCommError();
        return false;
    }
}

void TInstrumentLink::CloseInstrumentUsb() {
    // There is nothing to close before the transport was first made.
    if (Usb_) Usb_->Close();
}

bool TInstrumentLink::UsbSendBuffer(std::span<const std::uint8_t> bytes) {
    const TDepthScope busy(BusyDepth_);
    const TTransferResult r = Usb().Send(bytes);
    if (r.Ok) return true;
    EnterCommError();
    // The status line is written only once OpenInstrumentLink has set UsbFailuresToStatus_.
    if (UsbFailuresToStatus_) Texts().SplashStatus("SendBufferToUSB() failed (" + r.Error + ")");
    return false;
}

bool TInstrumentLink::UsbReadBuffer(std::span<std::uint8_t> into, std::size_t& bytesRead, std::uint16_t timeoutMs) {
    const TDepthScope busy(BusyDepth_);
    // Zeroed first so that a failed read reports no bytes.
    bytesRead = 0;
    const TTransferResult r = Usb().Receive(into, timeoutMs);
    if (r.Ok) {
        bytesRead = r.Count;
        return true;
    }
    EnterCommError();
    if (UsbFailuresToStatus_) Texts().SplashStatus("ReadBufferFromUSB() failed (" + r.Error + ")");
    return false;
}

// ------------------------------------------------------------------------------------ text channel

bool TInstrumentLink::TcpSend(std::span<const std::uint8_t> bytes) {
    // A missing connection counts as a failed send and enters the error state too.
    if (!Tcp_ || !Tcp_->Send(bytes).Ok) {
        EnterCommError();
        return false;
    }
    return true;
}

bool TInstrumentLink::SendCommand(std::string_view command, bool exempt) {
    const TDepthScope busy(BusyDepth_);
    std::string bytes = ToAnsi(command);
    // Exempt commands, such as ACQ:GO and ACQ:BREAK, skip the acquisition hook; all others call it
    // before sending.
    if (!exempt) Acquisition().BreakAcquisitionHook(true);
    // A reply that came too late for an earlier query must not answer this command. While a stream
    // runs, what is received belongs to it.
    TextCount_ = 0;
    if (!InDataMode()) {
        if (Kind_ == TInstrumentLinkKind::Usb && Usb_) Usb_->DiscardReceived();
        if (Kind_ == TInstrumentLinkKind::Tcp && Tcp_ && Tcp_->IsOpen()) Tcp_->DiscardReceived();
    }
    // CR LF is appended after the conversion, so ToAnsi never touches the terminator.
    bytes += "\r\n";
    switch (Kind_) {
    case TInstrumentLinkKind::Usb:
        return UsbSendBuffer(AsBytes(bytes));
    case TInstrumentLinkKind::Tcp:
        return TcpSend(AsBytes(bytes));
    // With no instrument link nothing is sent and the command counts as sent, so callers carry on
    // as if it went out.
    default:
        return true;
    }
}

// The last byte, whatever it is, becomes ReplyEndMark, and a CR right before it becomes
// ReplyCrMark: "OK\r\n" gives "OK", ReplyCrMark, ReplyEndMark, and ReadReply then cuts at the CR
// mark. Other bytes of 0x80 and above become '_'.
std::string TInstrumentLink::ReplyBytesToText(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size() + 2);
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 1 == n) {
            text += ReplyEndMark;
        } else if (i + 2 == n && bytes[i] == '\r') {
            text += ReplyCrMark;
        } else {
            text.push_back(bytes[i] >= 0x80 ? '_' : static_cast<char>(bytes[i]));
        }
    }
    return text;
}

std::string TReply::ShownText() const {
    switch (Status) {
    case TReplyStatus::Received:
        return Text;
    case TReplyStatus::TimedOut:
        // A timed-out reply shows the instrument's own answer when it has one, else "Timeout";
        // every other status, NoInstrument included, shows "Not Pribor".
        return Text.empty() ? "Timeout" : Text;
    default:
        return "Not Pribor";
    }
}

TReply TInstrumentLink::ReadReplyUsb(std::size_t maxBytes, int timeoutMs) {
    std::size_t got = 0;
    // A read that completes with no bytes brought no reply either.
    if (!UsbReadBuffer(std::span(Text_.data(), maxBytes), got, static_cast<std::uint16_t>(timeoutMs)) || got == 0)
        return {TReplyStatus::TimedOut, {}};
    return {TReplyStatus::Received, ReplyBytesToText(std::span(Text_.data(), got))};
}

TReply TInstrumentLink::ReadReplyTcp(int timeoutMs) {
    // The waits are bounded in sum; each received fragment adds bytes, so the loop is bounded by the
    // buffer too.
    constexpr int Slice = 50;
    int waited = 0;
    const std::uint8_t* lineEnd = nullptr;
    while (Tcp_ && Tcp_->IsOpen() && TextCount_ < Text_.size() && waited < timeoutMs) {
        // Each wait is capped at what remains, so empty waits never sum past timeoutMs; receives
        // that bring data do not add to it.
        const int wait = std::min(Slice, timeoutMs - waited);
        const TTransferResult r = Tcp_->Receive(std::span(Text_.data() + TextCount_, Text_.size() - TextCount_), wait);
        if (r.Closed) {
            EnterCommError();
            break;
        }
        if (!r.Ok || r.Count == 0) {
            waited += wait;
            continue;
        }
        const std::uint8_t* from = Text_.data() + TextCount_;
        TextCount_ += r.Count;
        // Only the new fragment is searched, since earlier fragments held no line end.
        lineEnd = static_cast<const std::uint8_t*>(std::memchr(from, '\n', r.Count));
        if (lineEnd) break;
    }
    if (!lineEnd && Tcp_ && Tcp_->IsOpen() && TextCount_ < Text_.size()) {
        // No whole line within the time-out (nothing, or a line cut short): the link is lost. Its
        // connection goes, so that the commands after this one fail at once instead of each waiting
        // a time-out of its own; the idle steps reconnect and probe it.
        Tcp_->Close();
        EnterCommError();
        return {TReplyStatus::TimedOut, {}};
    }
    // A buffer filled without any line end is returned whole as a reply.
    if (TextCount_ == 0) return {TReplyStatus::TimedOut, {}};
    // The reply ends with the first '\n'; bytes after it are dropped when the next SendCommand
    // resets TextCount_.
    const std::size_t n = lineEnd ? static_cast<std::size_t>(lineEnd - Text_.data()) + 1 : TextCount_;
    return {TReplyStatus::Received, ReplyBytesToText(std::span(Text_.data(), n))};
}

TReply TInstrumentLink::ReadReplyRaw() {
    const TDepthScope busy(BusyDepth_);
    switch (Kind_) {
    case TInstrumentLinkKind::Usb:
        return ReadReplyUsb(UsbReplyBytes, Timing_.UsbReplyTimeoutMs);
    case TInstrumentLinkKind::Tcp:
        return ReadReplyTcp(Timing_.TcpReplyTimeoutMs);
    default:
        // With no instrument link nothing is read.
        return {TReplyStatus::NoInstrument, {}};
    }
}

TReply TInstrumentLink::ReadReply() {
    const TDepthScope busy(BusyDepth_);
    TReply reply = ReadReplyRaw();
    const auto pos = reply.Text.find(ReplyCrMark);
    // Everything from the CR mark on is cut, leaving the bare text.
    if (pos != std::string::npos) reply.Text.resize(pos);
    // The instrument's own timeout answer, in any letter case, makes the reply a timeout while its
    // text stays for ShownText.
    if (reply.Received() && SameText(reply.Text, InstrumentTimeoutAnswer)) reply.Status = TReplyStatus::TimedOut;
    return reply;
}

TReply TInstrumentLink::QueryCommand(std::string_view command) {
    const TDepthScope busy(BusyDepth_);
    // The reply is read whatever the send returned; a failed send shows through the error state.
    SendCommand(command, false);
    return ReadReply();
}

TReply TInstrumentLink::QueryUpperText(std::string_view command, bool noQuestionMark) {
    const TDepthScope busy(BusyDepth_);
    std::string text(command);
    // The '?' is added unless the caller has placed it already, as in commands with a parameter
    // after it.
    if (!noQuestionMark) text += '?';
    TReply reply = QueryCommand(text);
    reply.Text = UpperCase(reply.Text);
    return reply;
}

void TInstrumentLink::SendIntCommand(std::string_view command, std::int64_t value) {
    // Command and value are joined by one blank: "CMD" with 5 gives "CMD 5".
    SendCommand(std::string(command) + " " + std::to_string(value), false);
}

void TInstrumentLink::SendOnOffCommand(std::string_view command, bool on) {
    SendCommand(std::string(command) + (on ? " On" : " Off"), false);
}

std::string TInstrumentLink::InstrumentFloatText(double value) {
    // Commas are replaced by dots so that the instrument always gets a dot as decimal separator,
    // whatever FloatToStrFDot produced.
    std::string text = FloatToStrFDot(TFloatFormat::General, 8, 0, value);
    std::replace(text.begin(), text.end(), ',', '.');
    return text;
}

void TInstrumentLink::SendFloatCommand(std::string_view command, bool exempt, double value) {
    SendCommand(std::string(command) + " " + InstrumentFloatText(value), exempt);
}

std::int32_t TInstrumentLink::QueryInt(std::string_view command, int waitMs, bool noQuestionMark) {
    const TDepthScope busy(BusyDepth_);
    std::string text(command);
    if (!noQuestionMark) text += '?';
    SendCommand(text, false);
    // An optional pause between the command and the reading of its reply.
    if (waitMs != 0) Clock_.SleepMs(waitMs);
    const TReply reply = ReadReply();
    // A link no longer connected after the read gives 0, not QueryFailedInt; a connected link
    // gives QueryFailedInt for a missing reply or one that is not a whole integer.
    if (!IsInstrumentConnected()) return 0;
    std::int32_t value = 0;
    return reply.Received() && ParseInt32(reply.Text, value) ? value : QueryFailedInt;
}

std::int32_t TInstrumentLink::QueryIntParam(std::string_view command, std::int64_t value) {
    // The '?' goes before the parameter, hence noQuestionMark: "CMD" with 3 gives "CMD? 3".
    return QueryInt(std::string(command) + "? " + std::to_string(value), 0, true);
}

double TInstrumentLink::QueryFloat(std::string_view command, bool noQuestionMark) {
    const TDepthScope busy(BusyDepth_);
    std::string text(command);
    if (!noQuestionMark) text += '?';
    SendCommand(text, false);
    const TReply reply = ReadReply();
    // As in QueryInt: 0 when no longer connected, QueryFailedFloat for a missing or unparsable
    // reply.
    if (!IsInstrumentConnected()) return 0;
    double value = 0;
    return reply.Received() && TryStrToFloatDot(reply.Text, value) ? value : QueryFailedFloat;
}

double TInstrumentLink::QueryFloatParam(std::string_view command, double value) {
    return QueryFloat(std::string(command) + "? " + InstrumentFloatText(value), true);
}

// -------------------------------------------------------------------------------------------- data

void TInstrumentLink::ResetWords() {
    // Clears all stream counters and the end-word flag; done before a start and after a break so
    // that nothing of an old stream is handed out.
    ByteCount_ = WordsReceived_ = WordsHanded_ = 0;
    EndWordSeen_ = false;
}

void TInstrumentLink::CompactWords() {
    // Words handed out are done with; an odd byte waits for its partner at the front.
    if (WordsHanded_ == 0) return;
    // With 11 bytes and 5 words received and handed out, the odd 11th byte moves to the front,
    // leaving 1 byte and 0 words. Pointers from an earlier ReadBinaryBlock are invalid after this.
    const std::size_t from = WordsHanded_ * 2;
    std::memmove(WordBytes(), WordBytes() + from, ByteCount_ - from);
    ByteCount_ -= from;
    WordsReceived_ -= WordsHanded_;
    WordsHanded_ = 0;
}

void TInstrumentLink::AfterStreamBytes(std::size_t firstNewWord) {
    // An odd trailing byte is not yet a word and is counted only in ByteCount_.
    WordsReceived_ = ByteCount_ / 2;
    // The receive time feeds the silence time-out in ReadBinaryBlockTcp.
    LastRxMs_ = Clock_.NowMs();
    if (!EndWordSeen_) {
        // Scanning starts at the first word not seen before, which includes a word just completed
        // by an earlier odd byte.
        for (std::size_t i = firstNewWord; i < WordsReceived_; ++i) {
            if (Words_[i] == EndOfAcquisitionWord) {
                EndWordSeen_ = true;
                break;
            }
        }
    }
    // After the end word the instrument sends nothing more until the next command; during a break
    // every chunk is answered so that the stream runs to its end. A chunk of a single byte (half a
    // word) is answered too, or the stream would stall.
    if (!EndWordSeen_ || BreakModeFlag_) TcpSend(ChunkRequest);
}

bool TInstrumentLink::ReadBinaryBlockTcp() {
    bool closed = false;
    bool any = false;
    // Bounded by the buffer: each round that continues has added bytes.
    while (ByteCount_ < WordBufferBytes && Tcp_ && Tcp_->IsOpen()) {
        const TTransferResult r = Tcp_->Receive(std::span(WordBytes() + ByteCount_, WordBufferBytes - ByteCount_),
                                                any ? 0 : Timing_.TcpBlockWaitMs);
        if (r.Closed) {
            closed = true;
            break;
        }
        if (!r.Ok || r.Count == 0) break;
        const std::size_t firstNew = WordsReceived_;
        ByteCount_ += r.Count;
        AfterStreamBytes(firstNew);
        any = true;
    }
    // A closed connection enters the error state at once; words that came before it are still
    // handed out, and the next read fails.
    const bool lost = closed || !Tcp_ || !Tcp_->IsOpen();
    if (lost) EnterCommError();
    // Words already received are handed out first, even when the link went; the loss shows on the
    // next call.
    if (WordsReceived_ > WordsHanded_) return true;
    if (lost) return false;
    // With no new words, silence longer than the reply time-out before the end word means a lost
    // link; after the end word, silence is expected.
    if (!EndWordSeen_ && Clock_.NowMs() - LastRxMs_ > Timing_.TcpReplyTimeoutMs) {
        EnterCommError();
        return false;
    }
    return true;
}

bool TInstrumentLink::ReadBinaryBlockUsb() {
    std::size_t got = 0;
    // One read per call; over USB no chunk request is sent and no end word is looked for here.
    if (!UsbReadBuffer(std::span(WordBytes() + ByteCount_, WordBufferBytes - ByteCount_), got,
                       static_cast<std::uint16_t>(Timing_.UsbBlockTimeoutMs)))
        return false;
    ByteCount_ += got;
    WordsReceived_ = ByteCount_ / 2;
    return true;
}

// Hands out every word received and not yet handed out; the pointer is valid until the next call,
// which compacts the buffer. Returns false on a transport failure.
bool TInstrumentLink::ReadBinaryBlock(const std::uint16_t*& words, std::uint16_t& count, bool duringBreak) {
    const TDepthScope busy(BusyDepth_);
    // Outside a break a read needs a running acquisition.
    if (!duringBreak && !AcquisitionRunning_) VT_INTERNAL_ERROR(Unit, "ReadBinaryBlock without a running acquisition");
    count = 0;
    // With no instrument connected the call succeeds with no words.
    if (!IsInstrumentConnected()) return true;
    CompactWords();
    const bool ok = Kind_ == TInstrumentLinkKind::Usb ? ReadBinaryBlockUsb() : ReadBinaryBlockTcp();
    if (WordsReceived_ > WordsHanded_) {
        words = Words_.data() + WordsHanded_;
        count = static_cast<std::uint16_t>(WordsReceived_ - WordsHanded_);
        WordsHanded_ = WordsReceived_;
    }
    return ok;
}

void TInstrumentLink::StartAcquisition(std::uint8_t channels, std::uint16_t recordLength, std::uint16_t averages,
                                       double delay, bool realInstrument) {
    const TDepthScope busy(BusyDepth_);
    if (AcquisitionRunning_) {
        Texts().Beep();
        return;
    }
    // While pattern lock is active, the 51st start triggers a recheck and restarts the count;
    // starts 1 to 50 do not.
    if (Acquisition().PatternLockActive() && ++PatternLockStarts_ > 50) {
        PatternLockStarts_ = 0;
        Acquisition().RecheckPatternLock();
    }
    // Settings go out before the stream state is reset and the start command is sent.
    Acquisition().SendAcquisitionSettings(channels, recordLength, averages, delay);
    ResetWords();
    if (!realInstrument) {
        // A simulated run sends no start command.
        Acquisition().StartSimulatedAcquisition();
    } else if (!SendCommand("ACQ:GO", true)) {
        EnterCommError();
    }
    // Any error state at this point, also one from sending the settings or one that stood before,
    // is reported and leaves the acquisition not running.
    if (CommErrorFlag_) {
        Report().ReportCommError(" on start");
        return;
    }
    AcquisitionRunning_ = true;
    // The stream's silence time-out counts from the start.
    LastRxMs_ = Clock_.NowMs();
}

bool TInstrumentLink::BreakRunningAcquisition(int maxReads) {
    const TDepthScope busy(BusyDepth_);
    // Nothing running, or no instrument, counts as ended.
    if (!AcquisitionRunning_) return true;
    // Cleared first, so the reads below go through ReadBinaryBlock with duringBreak set.
    AcquisitionRunning_ = false;
    if (!IsInstrumentConnected()) return true;
    // In break mode AfterStreamBytes keeps requesting chunks even after the end word.
    BreakModeFlag_ = true;
    bool ended = false;
    if (SendCommand("ACQ:BREAK", true)) {
        LastRxMs_ = Clock_.NowMs();
        const std::int64_t deadline = LastRxMs_ + Timing_.BreakDrainTimeoutMs;
        // maxReads 3 with a bound of 100 reads at most 3 times, and stopping there is no link
        // error; maxReads 0 or 200 reads up to 100, and stopping there is one.
        const int limit = maxReads > 0 ? std::min(maxReads, Timing_.BreakDrainMaxReads) : Timing_.BreakDrainMaxReads;
        for (int reads = 0; !ended; ++reads) {
            if (reads >= limit) {
                // A bound set by the caller (a closing window) is no failure of the link.
                if (maxReads <= 0 || maxReads > Timing_.BreakDrainMaxReads) EnterCommError();
                break;
            }
            const std::uint16_t* words = nullptr;
            std::uint16_t n = 0;
            if (!ReadBinaryBlock(words, n, true)) {
                // A failed read tries to reconnect the link before the drain is given up.
                RecheckInstrumentLink();
                break;
            }
            // The end word counts wherever it stands: fillers may follow it.
            ended = n > 0 && std::find(words, words + n, EndOfAcquisitionWord) != words + n;
            if (!ended && Clock_.NowMs() >= deadline) {
                EnterCommError();
                break;
            }
        }
    }
    // Break mode and the stream state end whatever happened; the result is true only when the end
    // word arrived.
    BreakModeFlag_ = false;
    ResetWords();
    return ended;
}

// --------------------------------------------------------------------------------------- error state

bool TInstrumentLink::RecheckInstrumentLink() {
    // Reopens or reconnects the current transport and probes it with a version query; true means a
    // reply came, not that its content was checked.
    const TDepthScope busy(BusyDepth_);
    switch (Kind_) {
    case TInstrumentLinkKind::Usb: {
        // USB is closed and reopened; any bytes, up to UsbProbeBytes, within the probe time-out
        // count as an answer.
        CloseInstrumentUsb();
        if (!OpenInstrumentUsb()) return false;
        if (!SendCommand("Info:GetVer:FPGAFW?", false)) return false;
        std::size_t got = 0;
        return UsbReadBuffer(std::span(Text_.data(), UsbProbeBytes), got,
                             static_cast<std::uint16_t>(Timing_.UsbProbeTimeoutMs));
    }
    case TInstrumentLinkKind::Tcp: {
        // A dead peer is only back after a new connection.
        if (!Tcp_) return false;
        // The existing connection object reconnects; the stream state is dropped because any
        // running acquisition went with the old connection.
        TcpConnected_ = Tcp_->Connect(Timing_.TcpConnectWaitMs);
        if (!TcpConnected_) {
            EnterCommError();
            return false;
        }
        AcquisitionRunning_ = BreakModeFlag_ = false;
        ResetWords();
        if (!SendCommand("Info:GetVer:FPGAFW?", false)) return false;
        TextCount_ = 0;
        return !ReadReplyTcp(Timing_.TcpProbeTimeoutMs).TimedOut();
    }
    default:
        // Other kinds have no link to check.
        return true;
    }
}

// Meant to be called repeatedly while idle; returns true when no error state stands or it has just
// been cleared.
bool TInstrumentLink::CommErrorIdleStep() {
    const TDepthScope busy(BusyDepth_);
    if (!CommErrorFlag_) return true;
    // The error is reported on every call, the grace calls included.
    Report().ReportCommError("");
    // With CommErrIdleCalls 3, the first three calls only count; the fourth and each later call
    // probe the link.
    if (CommErrIdleCount_ < Timing_.CommErrIdleCalls) {
        ++CommErrIdleCount_;
        return false;
    }
    // The grace is over: whatever fails from here on, the next call probes again.
    if (!RecheckInstrumentLink()) return false;
    AcquisitionRunning_ = BreakModeFlag_ = false;
    {
        // The identity read and the resend run on a working link, so that each failure among them
        // shows; the state ends only when none failed.
        const TFlagScope recovering(Recovering_);
        LeaveCommError();
        // A false return, or an error state raised inside the read without one, both fail the
        // recovery.
        bool ok = Recovery().ReadIndividualData() && !CommErrorFlag_;
        // The refresh runs only after a good identity read, and the settings are resent only after
        // that.
        if (ok) Recovery().RefreshAfterConnect();
        if (ok) ok = Recovery().ResendInstrumentSettings();
        if (!ok) EnterCommError();
    }
    if (CommErrorFlag_) return false;
    // The report is cleared only after a full recovery.
    Report().ClearCommError();
    return true;
}

}  // namespace vt
