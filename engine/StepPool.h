#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/contact/TrackIndex.h"

namespace ORVEX::engine {

// The part of a robot's move in a step that can be found before the robots move in order:
// the candidate step (world units), whether the candidate position touches a wall, and two
// findings that hold whatever the robots before it do: no other robot can be in the way, no
// entity is in reach. When both hold, the plan has already made the move (`settled`): only
// the robot grid is still to hear of it, in order, when the robot `moved` from (oldX, oldY).
// Otherwise the move asks again in order.
struct MovePlan {
    float dx = 0;
    float dy = 0;
    bool wall = false;
    bool clearOfRobots = false;
    bool nothingToCollect = false;
    bool settled = false;
    bool moved = false;
    float oldX = 0;
    float oldY = 0;
};

// The threads of the parallel step (advanceAllRobots in Simulation.h) and what it keeps
// between its two halves: the calling thread and threads() - 1 workers share the sensors of
// the robots, each with its own scratch for the track index, and the step records here each
// robot's move plan and which robot collected which entity. A pool serves one step at a time; the
// step's result is the same for every thread count.
class StepPool {
  public:
    // The work of one item: index in [0, count) and the slot of the thread doing it, in
    // [0, threads()).
    using Work = std::function<void(size_t index, int slot)>;

    // A pool of `threads` threads in all, the caller included (at least 1: no workers). The
    // workers start with the first run that has work, so a simulator whose crowd never grows
    // large enough to use them (StepPool::parallelFrom) never starts them.
    explicit StepPool(int threads);
    ~StepPool();
    StepPool(const StepPool&) = delete;
    StepPool& operator=(const StepPool&) = delete;

    int threads() const { return static_cast<int>(slots_.size()); }

    // Calls work(i, slot) once for every i in [0, count), in chunks taken in turn by the
    // caller and the workers, and returns when every call has returned. Calls in the same
    // slot never overlap.
    void run(size_t count, const Work& work);

    // The track index scratch of a slot.
    TrackIndex::Scratch& trackScratch(int slot) { return slots_[static_cast<size_t>(slot)].track; }
    // Per entity of the world being stepped: the place of the robot that collected it in the
    // current step, or -1 (kept by the step).
    std::vector<int>& collectedBy() { return collectedBy_; }
    // Per robot of the world being stepped: its move plan in the current step (kept by the
    // step).
    std::vector<MovePlan>& movePlans() { return movePlans_; }

    // Worlds whose robots and sensors together (a robot's scanner counting as a sensor) number
    // fewer than this take the plain step: waking the threads costs more than they save. On 15
    // threads, 1000 robots with two infra-red rays each gain nothing yet and 500 with every
    // kind gain a quarter; 256 robots with every kind lose a third. The result is the same
    // either way.
    size_t parallelFrom = 3000;

  private:
    // Starts the workers, once.
    void startWorkers();
    // Takes chunks of the current run until none is left.
    void drain(int slot);
    void workerLoop(int slot);

    static constexpr size_t kMaxChunk = 32;

    // One thread's scratch, on cache lines of its own: the queries write to it all the time.
    struct alignas(64) Slot {
        TrackIndex::Scratch track;
    };

    std::vector<Slot> slots_;
    std::vector<int> collectedBy_;
    std::vector<MovePlan> movePlans_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;  // a run started, or the pool is stopping
    std::condition_variable done_;  // the last worker finished its part of a run
    uint64_t generation_ = 0;       // counts the runs
    size_t pending_ = 0;            // workers still in the current run
    bool stopping_ = false;
    const Work* work_ = nullptr;
    size_t count_ = 0;
    size_t chunk_ = 1;
    std::atomic<size_t> next_{0};
};

}  // namespace ORVEX::engine
