#pragma once
// The life of every run that goes on over many idle steps and may hold its command's reply: autoscale,
// pattern search, the auto-calibrations, the O/E converter and TDR channel calibrations.
//
// The contract, the same for every run:
//  - Begin takes the one program-wide slot; while it is held, a second start is refused (Begin answers
//    false and the caller says so, "ERROR" to a script).
//  - A script's command gives its reply to the slot at Begin; End answers it exactly once, whatever ends
//    the run: empty for success, else the run's failure text or "ERROR".
//  - Something outside the run ends it with its failure (EndFromOutside): Stop or Single from a client
//    or the window, the instrument switched, stopped or lost, a whole setup or the factory setup
//    recalled, a mode switch, Cancel, the program's end. The run puts back what it prepared before the
//    outside's own change applies, so that the acquisition is left as the outside asked.
//  - A run that waits on acquisitions and gets none for StallSeconds on the link clock fails with the
//    one stall text.
//  - The program steps the active run from one place of its idle pass (Step); the acquisition cycle's
//    rows feed it the records it waits for.
//  - Its view is told when the run has ended, whatever ended it.
#include <cstdint>
#include <functional>
#include <string>

#include "link/LinkClock.h"

namespace vt {

class THandler;
class TShell;

// What ended a run from outside.
enum class THeldRunEnd : std::uint8_t {
    Cancel,      // the run's own Cancel (its dialog, or the program)
    Stop,        // Stop or Single from a client or the window
    Instrument,  // the instrument was switched, stopped or lost
    Recall,      // a whole setup or the factory setup is recalled
    ModeSwitch,  // a mode switch took the run's channel
    ProgramEnd,  // the program closes (its window, or a signal)
    Stall,       // no acquisition came for StallSeconds
};
const char* HeldRunEndName(THeldRunEnd why);

// The dialog of a run: it shows the run and offers Cancel; it steps nothing.
class THeldRunView {
public:
    virtual ~THeldRunView() = default;
    // The user's run: the dialog shows modally and returns once the run has ended (or, for a run in
    // parts, the part).
    virtual void HeldRunModal() {}
    // A run a script or the program started nests no loop: a box that waits for nobody, whose Cancel
    // ends the run.
    virtual void HeldRunAside() {}
    // The run changed what it shows (its progress, a value, a part begun).
    virtual void HeldRunChanged() {}
    // The run has ended, however it ended: an aside box goes, a modal dialog's loop ends.
    virtual void HeldRunEnded() {}
};

class THeldRuns;

// One long run: its own state machine; the slot gives it its life.
class THeldRun {
public:
    THeldRun() = default;
    THeldRun(const THeldRun&) = delete;
    THeldRun& operator=(const THeldRun&) = delete;
    virtual ~THeldRun();

    // The run's name in the log ("autoscale").
    virtual const char* HeldRunName() const = 0;
    // Ended from outside: the state machine stops and puts back what it prepared, telling nobody; it
    // ends through THeldRuns::End as always (a stall's text replaces its failure; a run that already
    // had its result may keep it).
    virtual void AbortHeldRun(THeldRunEnd why) = 0;
    // The idle pass's step; answers the milliseconds until it wants the next one, -1 for none.
    virtual int IdleStepHeldRun() { return -1; }
    // Whether time without progress counts now: false while the run waits for a person's answer.
    virtual bool AwaitsAcquisitions() const { return true; }
    // Whether undo and redo must wait: the run puts its prepared undo step back at its end.
    virtual bool HoldsUndo() const { return false; }
    virtual THeldRunView* HeldRunView() const { return nullptr; }

private:
    friend class THeldRuns;
    THeldRuns* Holder_ = nullptr;
};

class THeldRuns {
public:
    static constexpr int StallSeconds = 10;

    explicit THeldRuns(TShell& shell) : Shell_(shell) {}
    ~THeldRuns();
    THeldRuns(const THeldRuns&) = delete;
    THeldRuns& operator=(const THeldRuns&) = delete;

    // Takes the slot for run: false when another run holds it. holdReply: a script's command waits for
    // the run's end (its reply is taken now; nobody waits where none can be taken).
    bool Begin(THeldRun& run, bool holdReply);
    // The run has ended by itself: empty for success, else its failure (empty failure: "ERROR"). The
    // held reply is answered, the view told, the slot freed. Nothing when run holds no slot.
    void End(THeldRun& run, bool success, const std::string& failure = {});
    // The run made progress: its stall time starts again.
    void Progress(const THeldRun& run);
    // A command that starts no run replies text at once, through the reply a run would have held.
    void RefuseCommand(const std::string& text);

    // Ends the active run with its failure. Called before the outside's own change applies, so that
    // what the outside asked for holds after the run has put its set-up back.
    void EndFromOutside(THeldRunEnd why);
    // The same for a handler's change that came from outside (a client, the console, the window).
    void EndOnChangeFromOutside(const THandler& changed, THeldRunEnd why);

    // One step of the idle pass: the active run's own step, a lost link, the stall deadline. Answers the
    // milliseconds until it wants the next step, -1 for none.
    int Step();

    THeldRun* Active() const { return Active_; }
    bool Busy() const { return Active_ != nullptr; }
    bool HoldsReply() const { return static_cast<bool>(Reply_); }
    // Why undo and redo must wait now; empty when they need not.
    std::string UndoRefusal() const;
    // The one stall text.
    std::string StallText() const;

    // Stands in for the link's clock (tests); not owned.
    TLinkClock* Clock = nullptr;

private:
    std::int64_t NowMs();
    std::function<void(const std::string&)> TakeReply();

    TShell& Shell_;
    TSteadyLinkClock OwnClock_;
    THeldRun* Active_ = nullptr;
    std::function<void(const std::string&)> Reply_;
    std::int64_t LastProgressMs_ = 0;
    bool Paused_ = false;  // the run waited for a person at the last step
    // While an outside end runs: why, so that the run's own End replies the outside's failure.
    bool Ending_ = false;
    THeldRunEnd EndingWhy_ = THeldRunEnd::Cancel;
};

// The shell's one slot, made on first use.
THeldRuns& HeldRunsOf(TShell& shell);

}  // namespace vt
