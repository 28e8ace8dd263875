#include "acq/HeldRuns.h"

#include <algorithm>
#include <utility>

#include "core/CommandTree.h"
#include "core/DotNumberText.h"
#include "core/Handlers.h"
#include "core/PreparedSetupStep.h"
#include "core/ProgramLog.h"
#include "core/Shell.h"
#include "link/InstrumentLink.h"

namespace vt {

namespace {
// While the link is inside another exchange the run waits this long before it asks again.
constexpr int BusyRetryMs = 10;
}  // namespace

const char* HeldRunEndName(THeldRunEnd why) {
    switch (why) {
        case THeldRunEnd::Cancel: return "Cancel";
        case THeldRunEnd::Stop: return "Stop or Single";
        case THeldRunEnd::Instrument: return "the instrument's stop";
        case THeldRunEnd::Recall: return "a setup recall";
        case THeldRunEnd::ModeSwitch: return "a mode switch";
        case THeldRunEnd::ProgramEnd: return "the program's end";
        case THeldRunEnd::Stall: return "no acquisition";
    }
    return "";
}

THeldRun::~THeldRun() {
    // A run that goes while it holds the slot frees it: whoever waits hears its failure.
    if (Holder_) Holder_->End(*this, false);
}

THeldRuns::~THeldRuns() {
    if (Active_) Active_->Holder_ = nullptr;
}

std::int64_t THeldRuns::NowMs() {
    if (Clock) return Clock->NowMs();
    TInstrumentLink* link = Shell_.Link();
    return link ? link->Clock().NowMs() : OwnClock_.NowMs();
}

std::function<void(const std::string&)> THeldRuns::TakeReply() {
    return Shell_.DeferRemoteReply ? Shell_.DeferRemoteReply() : nullptr;
}

std::string THeldRuns::StallText() const { return FormatDot(Shell_.LangStr("HeldRunStalled"), StallSeconds); }

bool THeldRuns::Begin(THeldRun& run, bool holdReply) {
    if (Active_) return false;
    Active_ = &run;
    run.Holder_ = this;
    Reply_ = holdReply ? TakeReply() : nullptr;
    LastProgressMs_ = NowMs();
    Paused_ = false;
    Shell_.WakeIdleWithin(0);
    return true;
}

void THeldRuns::RefuseCommand(const std::string& text) {
    if (const auto reply = TakeReply()) reply(text);
}

void THeldRuns::Progress(const THeldRun& run) {
    if (Active_ == &run) LastProgressMs_ = NowMs();
}

void THeldRuns::End(THeldRun& run, bool success, const std::string& failure) {
    if (Active_ != &run) return;
    Active_ = nullptr;
    run.Holder_ = nullptr;
    const std::function<void(const std::string&)> reply = std::move(Reply_);
    Reply_ = nullptr;
    // A run that had its result when the outside ended it keeps it.
    std::string text;
    if (!success)
        text = Ending_ && EndingWhy_ == THeldRunEnd::Stall ? StallText() : failure.empty() ? "ERROR" : failure;
    if (THeldRunView* view = run.HeldRunView()) view->HeldRunEnded();
    if (reply) reply(text);
}

void THeldRuns::EndFromOutside(THeldRunEnd why) {
    THeldRun* run = Active_;
    if (!run || Ending_) return;
    const bool script = HoldsReply();
    LogProgramLine(std::string(run->HeldRunName()) + ": ended by " + HeldRunEndName(why));
    Ending_ = true;
    EndingWhy_ = why;
    try {
        run->AbortHeldRun(why);
    } catch (...) {
        // Whatever the run left, its client hears the failure.
        End(*run, false);
        Ending_ = false;
        throw;
    }
    End(*run, false);
    Ending_ = false;
    // A user's run tells its stall where the user looks; a script hears it in the reply.
    if (why == THeldRunEnd::Stall && !script) Shell_.ShowProgramMessage(StallText());
}

void THeldRuns::EndOnChangeFromOutside(const THandler& changed, THeldRunEnd why) {
    if (!Active_) return;
    // The program's own command strings (the runs' included) count as the command list's.
    const TWhoChanged who = changed.GetWhoChangedRaw();
    if (who == wcvRemote || who == wcvSwitcher) EndFromOutside(why);
}

int THeldRuns::Step() {
    if (!Active_) return -1;
    TInstrumentLink* link = Shell_.Link();
    // A lost instrument sends nothing more: the run ends now, not at its stall time.
    if (link && link->CommErrorFlag()) {
        EndFromOutside(THeldRunEnd::Instrument);
        return -1;
    }
    // A run's step talks to the instrument: never in the middle of another exchange.
    if (link && link->Busy()) return BusyRetryMs;
    const int wanted = Active_->IdleStepHeldRun();
    if (!Active_) return -1;
    // A question to a person is no stall: the time starts again once the run waits on the instrument.
    if (!Active_->AwaitsAcquisitions()) {
        Paused_ = true;
        return wanted;
    }
    if (std::exchange(Paused_, false)) LastProgressMs_ = NowMs();
    const std::int64_t left = LastProgressMs_ + StallSeconds * 1000 - NowMs();
    if (left <= 0) {
        EndFromOutside(THeldRunEnd::Stall);
        return -1;
    }
    const int due = static_cast<int>(std::min<std::int64_t>(left, StallSeconds * 1000));
    return wanted < 0 ? due : std::min(wanted, due);
}

std::string THeldRuns::UndoRefusal() const {
    return Active_ && Active_->HoldsUndo() ? UndoWaitText(Active_->HeldRunName()) : std::string();
}

THeldRuns& HeldRunsOf(TShell& shell) {
    if (!shell.HeldRuns()) shell.SetHeldRuns(MakeOwnedPart(std::make_unique<THeldRuns>(shell)));
    return *shell.HeldRuns();
}

}  // namespace vt
