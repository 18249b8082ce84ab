#pragma once

#include <cstdint>

namespace ORVEX::script {

// Told of the work a script does: how many statements the interpreter has begun since the
// count was last restarted. The robot library is one; it tells a lockstep simulator that the
// script is computing, not stuck.
class WorkListener {
  public:
    // `statements` statements have begun since the count last started; it starts again.
    virtual void statementsRun(int32_t statements) = 0;

  protected:
    ~WorkListener() = default;
};

// The interpreter's count of the statements it begins (every statement and argument, each
// pass of a loop's condition and body), kept for one listener at a time. Counting is one
// decrement per statement while a listener is set, nothing otherwise. A statement's count is
// the same on every machine, so what a listener does with it is too.
class WorkMeter {
  public:
    // From now on `listener` (null: none) is told after every `interval` statements (at least
    // 1). The listener must stay valid while it is set and statements run.
    void listen(WorkListener* listener, int32_t interval) {
        listener_ = listener;
        interval_ = interval < 1 ? 1 : interval;
        left_ = interval_;
    }
    // Whether `listener` is the one told.
    bool isListener(const WorkListener* listener) const { return listener_ == listener; }
    // Starts the count again: the listener has just spoken for the script itself.
    void restart() { left_ = interval_; }
    // Counts one statement; the interpreter calls it as each statement begins.
    void count() {
        if (listener_ != nullptr && --left_ <= 0) {
            left_ = interval_;
            listener_->statementsRun(interval_);
        }
    }

  private:
    WorkListener* listener_ = nullptr;
    int32_t interval_ = 1;
    int32_t left_ = 1;
};

}  // namespace ORVEX::script
