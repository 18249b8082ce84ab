/*
 * Runs the jobs on a pool of threads that take indexes from one shared atomic counter until none
 * are left. The calling thread is one of the workers, so a batch makes progress even when no
 * further thread is started. Results go into a vector sized beforehand, at the index of their job,
 * while a mutex keeps the progress output of different workers apart.
 */
#include "apps/grader/Batch.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

namespace ORVEX::grader {

namespace {

// Progress on standard error, from several workers.
class Progress {
  public:
    explicit Progress(size_t total) : total_(total), terminal_(isatty(STDERR_FILENO) != 0) {
        draw("");
    }

    void finished(const ScriptResult& result) {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++done_;
        if (terminal_) {
            draw(result.script);
            if (done_ == total_) {
                std::fputs("\n", stderr);
            }
        } else {
            std::fprintf(stderr, "[%zu/%zu] %s: %s %d/%d\n", done_, total_, result.script.c_str(),
                         result.passed() ? "pass" : "FAIL", result.goalsMet(), result.goalCount());
        }
        std::fflush(stderr);
    }

  private:
    // Takes no lock itself: the constructor calls it before a worker exists, and finished calls it
    // with the mutex held.
    void draw(const std::string& last) {
        if (!terminal_ || total_ == 0) {
            return;
        }
        constexpr size_t kWidth = 30;
        // Rounds down, so the bar is full only at the end: 7 of 20 done gives 7 * 30 / 20 = 10
        // marks and 20 dots.
        const size_t filled = done_ * kWidth / total_;
        std::string bar(filled, '#');
        bar += std::string(kWidth - filled, '.');
        std::string tail = last.size() > 40 ? "..." + last.substr(last.size() - 37) : last;
        std::fprintf(stderr, "\r\033[K[%s] %zu/%zu %s", bar.c_str(), done_, total_, tail.c_str());
        std::fflush(stderr);
    }

    std::mutex mutex_;
    size_t total_;
    size_t done_ = 0;
    bool terminal_;
};

}  // namespace

std::vector<ScriptResult> gradeBatch(const std::vector<GradeJob>& jobs, int workers) {
    std::vector<ScriptResult> results(jobs.size());
    Progress progress(jobs.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        // The fetch and increment is one atomic step, so no two workers get the same index, and
        // writing results[i] needs no lock.
        for (size_t i = next++; i < jobs.size(); i = next++) {
            const GradeJob& job = jobs[i];
            results[i] = gradeScript(*job.setup, job.script, job.name);
            results[i].exercise = job.setup->exercise.name;
            progress.finished(results[i]);
        }
    };
    // Between 1 and the number of jobs: 8 workers for 3 jobs give 3, and 0 workers or no jobs give
    // 1.
    const size_t threadCount = std::max<size_t>(
        1, std::min<size_t>(static_cast<size_t>(std::max(workers, 1)), jobs.size()));
    std::vector<std::thread> threads;
    for (size_t i = 1; i < threadCount; ++i) {
        threads.emplace_back(work);
    }
    work();
    for (std::thread& thread : threads) {
        thread.join();
    }
    return results;
}

}  // namespace ORVEX::grader
