// The start-up as an automation client meets it: the program's own start on the demo instrument
// (offscreen, a data root of its own) to the first reply of a client that sends "*IDN?" as soon as
// the port opens. The splash's least times (500 ms for its first line, 100 ms for "All done.") are
// part of it. Each iteration starts the program anew on the benchmarks' one application object,
// whose fonts stay loaded after the first start: the first iteration is kept apart (first_ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMetaObject>
#include <QTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "BenchApp.h"
#include "core/Shell.h"
#include "program/ProgramLife.h"
#include "ui/MainBlock.h"
#include "ui/MainWindow.h"
#include "ui/ProgramFeatures.h"
#include "ui/UserDialogs.h"

namespace vt {
namespace {

using TClock = std::chrono::steady_clock;

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A port nobody listens on now, so that runs beside others do not meet.
std::uint16_t FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(0);
    socklen_t length = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Connects as soon as the port opens, sends "*IDN?" and reads the reply's line; false by the limit.
bool FirstReply(std::uint16_t port, TClock::time_point limit) {
    int fd = -1;
    for (;;) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in a = Loopback(port);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) break;
        ::close(fd);
        if (TClock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool replied = ::send(fd, "*IDN?\n", 6, MSG_NOSIGNAL) == 6;
    std::string line;
    while (replied && line.find('\n') == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - TClock::now()).count();
        char chunk[256];
        const ssize_t n = left > 0 && ::poll(&p, 1, static_cast<int>(left)) == 1 ? ::recv(fd, chunk, sizeof chunk, 0) : 0;
        if (n <= 0) replied = false;
        else line.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return replied;
}

// Closes the window once it is there; the client has gone, nobody is asked. The calls go to the run's
// context, so that none is left for a later run.
void CloseWhenShown(QObject& run, TShell& shell) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<TMorda_fr*>(w); window && window->isVisible()) {
            shell.CloseUnasked = true;
            window->close();
            return;
        }
    QTimer::singleShot(20, &run, [&run, &shell] { CloseWhenShown(run, shell); });
}

// Seconds from the program's start to the first reply; negative when none came.
double StartToFirstReply(const std::filesystem::path& home) {
    TVeltraneApplication& app = BenchApp();
    const std::uint16_t port = FreePort();
    const TClock::time_point start = TClock::now();
    TShell shell;
    TProgramLife life(shell);
    // The program's own dialogs as a run without a screen has them: no box waits for a person.
    TMessageBoxDialogs dialogs([] { return false; });
    TProgramFeatures features(shell, life, dialogs, {"Default_Demo"}, port);
    QObject run;
    double seconds = -1;
    std::thread client([&] {
        if (FirstReply(port, start + std::chrono::seconds(30)))
            seconds = std::chrono::duration<double>(TClock::now() - start).count();
        QMetaObject::invokeMethod(&run, [&run, &shell] { CloseWhenShown(run, shell); }, Qt::QueuedConnection);
    });
    RunMainBlock(app, shell, life, {"--home", home.string(), "Default_Demo"}, dialogs);
    client.join();
    return seconds;
}

void BM_StartUpToFirstReply(benchmark::State& state) {
    // A data root, a configuration and instrument locks of its own: no other program shares them.
    char folder[] = "/tmp/vt_bench_startup_XXXXXX";
    if (!::mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path root = folder;
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder, 1);
    double first = -1;
    int run = 0;
    for (auto _ : state) {
        const std::filesystem::path home = root / ("home" + std::to_string(run++));
        std::filesystem::create_directories(home);
        const double seconds = StartToFirstReply(home);
        if (seconds < 0) {
            state.SkipWithError("the automation client got no reply");
            break;
        }
        if (first < 0) first = seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["first_ms"] = first * 1000;
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}
BENCHMARK(BM_StartUpToFirstReply)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt
