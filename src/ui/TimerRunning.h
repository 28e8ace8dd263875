#pragma once
// Whether a timer is running, read from its id. QTimer::isActive() reads a bindable property, which
// looks up the thread's binding state on each call; the main loop asks on every turn and idle step.
#include <QTimer>

namespace vt {

inline bool TimerRunning(const QTimer& timer) { return timer.timerId() >= 0; }

}  // namespace vt
