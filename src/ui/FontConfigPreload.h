#pragma once
// The system's font configuration takes several milliseconds to read, and the splash's first text
// needs it. It is read on a thread of its own while the program's parts are made; the start-up waits
// for it before it shows anything.
#include <thread>

namespace vt {

class TFontConfigPreload {
public:
    TFontConfigPreload();
    ~TFontConfigPreload();
    TFontConfigPreload(const TFontConfigPreload&) = delete;
    TFontConfigPreload& operator=(const TFontConfigPreload&) = delete;

    // Returns once the configuration is read (at once the second time).
    void Wait();

private:
    std::thread Reader_;
};

}  // namespace vt
