/*
 * Runs indexed work on the calling thread, as slot 0, and on one worker thread per further slot. A
 * run publishes its work and a new generation under the mutex, wakes the workers, takes chunks
 * itself and then waits for them. Runs share these fields, so one must finish before the next
 * starts.
 */
#include "engine/StepPool.h"

#include <algorithm>

namespace ORVEX::engine {

StepPool::StepPool(int threads) : slots_(static_cast<size_t>(std::max(1, threads))) {}

void StepPool::startWorkers() {
    if (!workers_.empty()) {
        return;
    }
    for (int slot = 1; slot < threads(); ++slot) {
        workers_.emplace_back([this, slot] { workerLoop(slot); });
    }
}

StepPool::~StepPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void StepPool::run(size_t count, const Work& work) {
    if (threads() == 1 || count == 0) {
        for (size_t i = 0; i < count; ++i) {
            work(i, 0);
        }
        return;
    }
    startWorkers();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        work_ = &work;
        count_ = count;
        // About four chunks per thread at least, so that a slow thread holds up little.
        chunk_ = std::clamp<size_t>(count / (4 * slots_.size()), 1, kMaxChunk);
        next_.store(0, std::memory_order_relaxed);
        pending_ = workers_.size();
        ++generation_;
    }
    wake_.notify_all();
    drain(0);
    std::unique_lock<std::mutex> lock(mutex_);
    // Waits even for workers that found no chunk left, so none still reads work_ when it is
    // cleared.
    done_.wait(lock, [this] { return pending_ == 0; });
    work_ = nullptr;
}

void StepPool::drain(int slot) {
    for (;;) {
        // With chunk_ 32 and count_ 70 the starts are 0, 32 and 64, the last chunk holds 6 items,
        // and a start of 96 ends the loop.
        const size_t begin = next_.fetch_add(chunk_, std::memory_order_relaxed);
        if (begin >= count_) {
            return;
        }
        const size_t end = std::min(count_, begin + chunk_);
        for (size_t i = begin; i < end; ++i) {
            (*work_)(i, slot);
        }
    }
}

void StepPool::workerLoop(int slot) {
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Comparing generations lets a worker that missed the notification still join the run.
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) {
                return;
            }
            seen = generation_;
        }
        drain(slot);
        std::lock_guard<std::mutex> lock(mutex_);
        if (--pending_ == 0) {
            done_.notify_one();
        }
    }
}

}  // namespace ORVEX::engine
