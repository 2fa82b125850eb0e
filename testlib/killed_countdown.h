#pragma once
// A countdown that ends the test program as a kill -9 would, just before its n-th call of a kind
// from now (a rename, a positioned write): the killed_*.h headers count their calls with one.
// Armed with an action instead, it runs that action at that moment and lets the call go on: what
// another process does between a program's checks and its act.
// A source may arm either kind with this header alone, the counting header being in another
// source of its test program.

#include <signal.h>

#include <atomic>
#include <functional>
#include <utility>

namespace quorvane::test {

template <class Kind>
class KilledCountdown {
  public:
    // The process ends before its `calls`-th call from now (1: before the next one).
    static void KillBefore(int calls) { left() = calls; }
    // Runs `act` just before the `calls`-th call from now, once, and makes the call.
    static void ActBefore(int calls, std::function<void()> act) {
        action() = std::move(act);
        left() = calls;
    }
    // Before each call: ends the process, or acts, when its turn has come.
    static void Count() {
        if (left() > 0 && --left() == 0) {
            if (!action()) {
                raise(SIGKILL);
            }
            const std::function<void()> act = std::exchange(action(), nullptr);
            act();
        }
    }

  private:
    static std::function<void()>& action() {
        static std::function<void()> value;
        return value;
    }
    static std::atomic<int>& left() {
        static std::atomic<int> value{0};
        return value;
    }
};

struct RenameCalls;
struct WriteCalls;
using KilledRenames = KilledCountdown<RenameCalls>;
using KilledWrites = KilledCountdown<WriteCalls>;

}  // namespace quorvane::test
