/*
 * Runs a one-client TCP server on the loopback interface on its own thread, standing in for the
 * instrument in tests. Run polls a wake pipe, the listening socket and the client, and OnBytes
 * splits incoming bytes into lines. A chunk request (00 0D 0A) releases the next stream chunk; any
 * other line goes to OnLine, which records it, tracks the acquisition settings, starts or breaks a
 * stream, or queues a timed reply in Outgoing_. Run moves due replies into SendBuffer_ and Flush
 * writes them out. The test thread reaches the server through setters and getters guarded by
 * Mutex_, atomic flags and a byte on the wake pipe; DropConnection and SetRefusing wait until the
 * thread has acted.
 */
#include "support/FakeInstrument.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <stdexcept>

namespace vt::test {

namespace {

// Samples stay within -10000..9999 for non-negative inputs, so as unsigned words they never equal
// the end word or the filler.
constexpr std::uint16_t EndWord = 0x8000;
constexpr std::uint16_t Filler = 0x8001;

// Commands and Replies_ keys are compared in upper case, so "*idn?" and "*IDN?" select the same
// entry.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Little-endian: 0x8000 goes out as 00 80.
void AppendWord(std::string& bytes, std::uint16_t w) {
    bytes.push_back(static_cast<char>(w & 0xFF));
    bytes.push_back(static_cast<char>(w >> 8));
}

// Reads digits until the first non-digit: "500 PTS" gives 500, while an empty string or a leading
// sign or space gives 0.
int ParseLeadingInt(const std::string& s) {
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
    }
    return v;
}

// A socket bound to the loopback port (0: an ephemeral one); -1 when the port cannot be had.
int BoundLoopbackSocket(int port) {
    // Non-blocking, so accept never stalls the server thread; SO_REUSEADDR lets a fixed port be
    // bound again right after an earlier fake closed it.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) return fd;
    ::close(fd);
    return -1;
}

// accept4 is called without SOCK_NONBLOCK, so the client socket is made non-blocking here.
void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

// Worked example: point 1, channel 0, averages 1, acquisition 1 gives 37+3+11 = 51, then 51-10000
// = -9949; channel 1 adds 5000.
std::int16_t TFakeInstrument::SampleWord(int point, int channel, int averages, int acquisition) {
    return static_cast<std::int16_t>((point * 37 + channel * 5000 + averages * 3 + acquisition * 11) % 20000 - 10000);
}

// Mirrors StartStream without faults: point-major order, channels interleaved, then the end word.
// Zero points yields the end word alone.
std::vector<std::uint16_t> TFakeInstrument::CleanStream(int points, int channels, int averages, int acquisition) {
    std::vector<std::uint16_t> words;
    for (int i = 0; i < points; ++i)
        for (int c = 0; c < channels; ++c)
            words.push_back(static_cast<std::uint16_t>(SampleWord(i, c, averages, acquisition)));
    words.push_back(EndWord);
    return words;
}

// A chunk size of at least 1 keeps SendChunk making progress.
TFakeInstrument::TFakeInstrument(int port, std::size_t chunkBytes) : ChunkBytes_(std::max<std::size_t>(chunkBytes, 1)) {
    if (port != 0) {
        // With a fixed port, an exclusive flock blocks until no other process holds this port's
        // lock file; the lock is held until the destructor closes it. If the file cannot be
        // opened, the fake goes on without a lock.
        const std::string lockPath = "/tmp/veltrane-tests-port-" + std::to_string(port) + ".lock";
        PortLockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (PortLockFd_ >= 0) ::flock(PortLockFd_, LOCK_EX);
    }
    // Writes to this pipe wake Run out of poll early.
    if (::pipe2(WakeFd_, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    ListenFd_ = BoundLoopbackSocket(port);
    // The destructor does not run when a constructor throws, so everything opened so far is closed
    // here.
    if (ListenFd_ < 0 || ::listen(ListenFd_, 4) != 0) {
        if (ListenFd_ >= 0) ::close(ListenFd_);
        if (PortLockFd_ >= 0) ::close(PortLockFd_);
        ::close(WakeFd_[0]);
        ::close(WakeFd_[1]);
        throw std::runtime_error("fake instrument cannot listen on the port");
    }
    // Reads back the port actually bound, which matters when port 0 asked for an ephemeral one.
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    ::getsockname(ListenFd_, reinterpret_cast<sockaddr*>(&sa), &len);
    Port_ = ntohs(sa.sin_port);
    // The thread starts only after every descriptor it polls is set.
    Thread_ = std::thread([this] { Run(); });
}

// The wake byte makes poll return at once. The thread is joined before any descriptor it uses is
// closed.
TFakeInstrument::~TFakeInstrument() {
    Stop_ = true;
    const char b = 1;
    [[maybe_unused]] const auto w = ::write(WakeFd_[1], &b, 1);
    Thread_.join();
    CloseClient();
    ::close(ListenFd_);
    ::close(WakeFd_[0]);
    ::close(WakeFd_[1]);
    if (PortLockFd_ >= 0) ::close(PortLockFd_);
}

void TFakeInstrument::SetReply(const std::string& command, const std::string& reply) {
    std::lock_guard lock(Mutex_);
    Replies_[Upper(command)] = reply;
}

// Resetting Queries_ makes EverySecondLost drop the 2nd, 4th, … query after this call.
void TFakeInstrument::SetFaults(const TFakeFaults& faults) {
    std::lock_guard lock(Mutex_);
    Faults_ = faults;
    Queries_ = 0;
}

void TFakeInstrument::SetChunkBytes(std::size_t bytes) {
    std::lock_guard lock(Mutex_);
    ChunkBytes_ = std::max<std::size_t>(bytes, 1);
}

// The server thread clears the flag once the client is closed; the wait is bounded to WaitUntil's
// default 2000 ms.
void TFakeInstrument::DropConnection() {
    DropRequested_ = true;
    const char b = 1;
    [[maybe_unused]] const auto w = ::write(WakeFd_[1], &b, 1);
    WaitUntil([this] { return !DropRequested_; });
}

void TFakeInstrument::SetRefusing(bool refusing) {
    RefuseRequest_ = refusing ? 1 : 0;
    const char b = 1;
    [[maybe_unused]] const auto w = ::write(WakeFd_[1], &b, 1);
    WaitUntil([this] { return RefuseRequest_ < 0; });
}

// Runs on the server thread. Resuming calls listen on the bound, non-listening socket. If the port
// cannot be bound again while refusing, ListenFd_ becomes -1 and Listening() turns false.
void TFakeInstrument::ApplyRefusing(bool refusing) {
    Refusing_ = refusing;
    if (refusing) {
        // A socket bound to the port that never listens refuses connections and keeps the port.
        CloseClient();
        ::close(ListenFd_);
        ListenFd_ = BoundLoopbackSocket(Port_);
    } else {
        ::listen(ListenFd_, 4);
    }
}

// Returns a copy taken under the lock, since the server thread appends meanwhile.
std::vector<std::string> TFakeInstrument::Lines() const {
    std::lock_guard lock(Mutex_);
    return Lines_;
}

std::string TFakeInstrument::Received() const {
    std::lock_guard lock(Mutex_);
    return ReceivedBytes_;
}

int TFakeInstrument::ChunkRequests() const {
    std::lock_guard lock(Mutex_);
    return ChunkRequests_;
}

int TFakeInstrument::Connections() const {
    std::lock_guard lock(Mutex_);
    return Connections_;
}

int TFakeInstrument::Acquisitions() const {
    std::lock_guard lock(Mutex_);
    return Acquisitions_;
}

// Polls the condition every millisecond on the caller's thread and returns false once the deadline
// passes.
bool TFakeInstrument::WaitUntil(const std::function<bool()>& condition, int timeoutMs) const {
    const auto end = TClock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (TClock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool TFakeInstrument::WaitForLine(const std::string& line, int timeoutMs) const {
    return WaitUntil([&] {
        const auto lines = Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }, timeoutMs);
}

void TFakeInstrument::Run() {
    while (!Stop_) {
        // The poll waits at most 10 ms, less when a queued reply falls due sooner; an overdue
        // reply gives 0.
        int timeout = 10;
        const auto now = TClock::now();
        for (const TOutgoing& o : Outgoing_) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(o.Due - now).count();
            timeout = std::clamp(static_cast<int>(ms), 0, timeout);
        }
        // A socket that does not listen would report a hang-up on every poll.
        pollfd fds[3] = {{WakeFd_[0], POLLIN, 0}, {Refusing_ ? -1 : ListenFd_, POLLIN, 0}, {ClientFd_, POLLIN, 0}};
        if (!SendBuffer_.empty()) fds[2].events |= POLLOUT;
        const nfds_t n = ClientFd_ >= 0 ? 3 : 2;
        // Any poll error other than EINTR ends the server thread.
        if (::poll(fds, n, timeout) < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) {
            char sink[64];
            // Drains every pending wake byte, so several requests count as one wake-up and POLLIN
            // does not fire again.
            while (::read(WakeFd_[0], sink, sizeof sink) > 0) {
            }
        }
        if (DropRequested_) {
            CloseClient();
            DropRequested_ = false;
        }
        // The continue skips this pass's results, which may refer to a listening socket that
        // ApplyRefusing just closed.
        if (const int r = RefuseRequest_; r >= 0) {
            ApplyRefusing(r == 1);
            RefuseRequest_ = -1;
            continue;
        }
        if (fds[1].revents & POLLIN) Accept();
        // POLLHUP and POLLERR also reach recv, which then returns 0 or an error and the client is
        // closed.
        if (ClientFd_ >= 0 && n == 3 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buf[4096];
            const ssize_t got = ::recv(ClientFd_, buf, sizeof buf, 0);
            if (got > 0) {
                OnBytes(buf, static_cast<std::size_t>(got));
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                CloseClient();
            }
        }
        const auto t = TClock::now();
        // Entries leave strictly in queue order: one not yet due holds back everything behind it.
        while (!Outgoing_.empty() && Outgoing_.front().Due <= t) {
            SendBuffer_ += Outgoing_.front().Bytes;
            CloseAfterSend_ = CloseAfterSend_ || Outgoing_.front().CloseAfter;
            Outgoing_.erase(Outgoing_.begin());
        }
        Flush();
    }
}

void TFakeInstrument::Accept() {
    const int fd = ::accept4(ListenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    // A new connection replaces the old one, discarding its pending replies and stream.
    CloseClient();  // one client at a time: a new connection replaces the old one
    SetNonBlocking(fd);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ClientFd_ = fd;
    // The lock guards only the counter; ClientFd_ belongs to the server thread.
    std::lock_guard lock(Mutex_);
    ++Connections_;
}

void TFakeInstrument::CloseClient() {
    if (ClientFd_ >= 0) ::close(ClientFd_);
    ClientFd_ = -1;
    LineBuffer_.clear();
    Outgoing_.clear();
    SendBuffer_.clear();
    CloseAfterSend_ = false;
    Stream_.clear();
    StreamActive_ = false;
}

// MSG_NOSIGNAL turns a vanished peer into an error instead of SIGPIPE. On EAGAIN the rest waits
// for the next POLLOUT, and the connection closes only once everything has been sent.
void TFakeInstrument::Flush() {
    while (ClientFd_ >= 0 && !SendBuffer_.empty()) {
        const ssize_t n = ::send(ClientFd_, SendBuffer_.data(), SendBuffer_.size(), MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
            CloseClient();
            return;
        }
        SendBuffer_.erase(0, static_cast<std::size_t>(n));
    }
    if (CloseAfterSend_ && SendBuffer_.empty()) CloseClient();
}

// Mutex_ stays held through OnLine and SendChunk, so Faults_ and Replies_ cannot change mid-line.
// With "A?\r\nB" buffered, "A?" is handled and "B" waits for its line end.
void TFakeInstrument::OnBytes(const char* data, std::size_t n) {
    std::lock_guard lock(Mutex_);
    ReceivedBytes_.append(data, n);
    LineBuffer_.append(data, n);
    for (std::size_t lf; (lf = LineBuffer_.find('\n')) != std::string::npos;) {
        std::string line = LineBuffer_.substr(0, lf);
        LineBuffer_.erase(0, lf + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Each request adds one credit and sends at most one chunk. StartStream resets the
        // credits, so requests made between streams are lost.
        if (line == std::string(1, '\0')) {
            ++ChunkRequests_;
            ++Credits_;
            if (Credits_ > 0 && StreamActive_ && !Stream_.empty()) {
                --Credits_;
                SendChunk();
            }
            continue;
        }
        OnLine(std::move(line));
    }
}

void TFakeInstrument::OnLine(std::string line) {
    Lines_.push_back(line);
    const std::string up = Upper(line);
    // Settings lines have no '?' and get no reply. "ACQ:CHANNELS BOTH" gives 2 channels and any
    // other value gives 1.
    if (up.rfind("ACQ:RECLEN ", 0) == 0) RecLen_ = ParseLeadingInt(up.substr(11));
    if (up.rfind("ACQ:CHANNELS ", 0) == 0) Channels_ = up.substr(13) == "BOTH" ? 2 : 1;
    if (up.rfind("ACQ:NAVG ", 0) == 0) Averages_ = std::max(1, ParseLeadingInt(up.substr(9)));
    if (up == "ACQ:GO") {
        StartStream();
        return;
    }
    if (up == "ACQ:BREAK") {
        // The unsent rest of the stream is replaced by the end word alone, which is sent at once
        // without waiting for a credit.
        if (StreamActive_ && !Faults_.IgnoreBreak) {
            Stream_.clear();
            AppendWord(Stream_, EndWord);
            SendChunk();
        }
        return;
    }
    const auto q = up.find('?');
    if (q == std::string::npos || Faults_.NoReply) return;
    // Queries_ advances only while EverySecondLost is set.
    if (Faults_.EverySecondLost && ++Queries_ % 2 == 0) return;
    std::string reply;
    // A scripted reply overrides every default below, including the identity faults.
    if (const auto it = Replies_.find(up); it != Replies_.end()) {
        reply = it->second;
    } else if (up == "INFO:INDIVDATA?" && Faults_.IdentityTimeout) {
        reply = "TIMEOUT";
    } else if (up == "INFO:INDIVDATA?") {
        // Block, flash code, complemented options, year after 2000, serial number.
        reply = "1 2 0 10 1234";
        if (Faults_.GoneAfterIdentity) {
            // The instrument goes away once its identity is out: the reply closes the connection.
            Faults_.GoneAfterIdentity = false;
            // The reply length plus two covers the text and CR LF, after which the connection
            // closes; setting RefuseRequest_ directly makes Run refuse on its next pass.
            Faults_.CloseMidReplyAfter = static_cast<int>(reply.size() + 2);
            RefuseRequest_ = 1;
        }
    } else if (up == "INFO:GETVER:FPGAFW?") {
        reply = "1.0";
    } else if (up.compare(q, 2, "? ") == 0) {
        reply = line.substr(q + 2);  // a value query stores the value and answers it
    } else {
        reply = "0";
    }
    Reply(reply);
}

// HalfLines keeps half the text and no line end, e.g. "1.0" becomes "1". Fragments are due
// FragmentGapMs apart, e.g. 10 bytes in fragments of 4 leave as 4, 4, 2 at 0, +2 and +4 ms. The
// do-while queues one entry even for a reply cut to zero bytes, and only the last entry closes the
// connection.
void TFakeInstrument::Reply(const std::string& text) {
    std::string bytes = text;
    if (Faults_.HighBytes) bytes += "\xB5\xFF";
    bytes += Faults_.LfOnly ? "\n" : "\r\n";
    if (Faults_.HalfLines) bytes.resize(std::max<std::size_t>(1, text.size() / 2));
    bool close = false;
    if (Faults_.CloseMidReplyAfter >= 0) {
        bytes.resize(std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(Faults_.CloseMidReplyAfter)));
        Faults_.CloseMidReplyAfter = -1;
        close = true;
    }
    auto due = TClock::now() + std::chrono::milliseconds(Faults_.ReplyDelayMs);
    const std::size_t fragment = Faults_.ReplyFragmentBytes > 0 ? static_cast<std::size_t>(Faults_.ReplyFragmentBytes) : bytes.size();
    std::size_t at = 0;
    do {
        const std::string fragmentBytes = bytes.substr(at, fragment);
        at += fragment;
        Outgoing_.push_back({due, fragmentBytes, close && at >= bytes.size()});
        due += std::chrono::milliseconds(Faults_.FragmentGapMs);
    } while (at < bytes.size());
}

// Numbering acquisitions makes each stream's samples differ. RecLen_ 0 still gives one point.
// FillerEvery counts sample words across channels, so with 3 and two channels a filler follows
// every third word.
void TFakeInstrument::StartStream() {
    ++Acquisitions_;
    const int acquisition = Acquisitions_;
    Stream_.clear();
    const int points = std::max(RecLen_, 1);
    if (Faults_.OnlyFillers) {
        for (int i = 0; i < points * Channels_; ++i) AppendWord(Stream_, Filler);
    } else {
        int sinceFiller = 0;
        for (int i = 0; i < points; ++i) {
            for (int c = 0; c < Channels_; ++c) {
                AppendWord(Stream_, static_cast<std::uint16_t>(SampleWord(i, c, Averages_, acquisition)));
                if (Faults_.FillerEvery > 0 && ++sinceFiller == Faults_.FillerEvery) {
                    AppendWord(Stream_, Filler);
                    sinceFiller = 0;
                }
            }
        }
    }
    if (!Faults_.NoEndWord) AppendWord(Stream_, EndWord);
    if (Faults_.FillersAfterEnd)
        for (int i = 0; i < 4; ++i) AppendWord(Stream_, Filler);
    // The first chunk goes out at once, without a request.
    StreamActive_ = true;
    Credits_ = 0;
    StreamWordsSent_ = 0;
    SendChunk();
}

// Example: a limit of 100 words with 80 already sent leaves 40 bytes, so a 1024-byte chunk shrinks
// to 40 and the connection closes after it. With NoEndWord the stream stays active when emptied,
// so a later break can still send the end word.
void TFakeInstrument::SendChunk() {
    std::size_t take = std::min(ChunkBytes_, Stream_.size());
    bool close = false;
    if (Faults_.CloseMidStreamAfterWords >= 0) {
        const long left = Faults_.CloseMidStreamAfterWords * 2L - StreamWordsSent_ * 2L;
        if (static_cast<long>(take) >= left) {
            take = static_cast<std::size_t>(std::max(left, 0L));
            close = true;
            Faults_.CloseMidStreamAfterWords = -1;
        }
    }
    SendBuffer_ += Stream_.substr(0, take);
    Stream_.erase(0, take);
    StreamWordsSent_ += static_cast<long>(take / 2);
    if (Stream_.empty() && !Faults_.NoEndWord) StreamActive_ = false;
    if (close) CloseAfterSend_ = true;
}

}  // namespace vt::test
