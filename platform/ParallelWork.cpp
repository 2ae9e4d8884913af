#include "platform/ParallelWork.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

class TWorkShare {
public:
    TWorkShare(size_t count, const std::function<void(size_t)>& work) : count_(count), work_(work) {}

    // Takes items until none are left or one below has failed.
    void Run()
    {
        for (;;) {
            const size_t item = next_.fetch_add(1);
            // Items below a failed one still run: one of them may fail first in item order.
            if (item >= count_ || item > failedItem_.load()) {
                return;
            }
            try {
                work_(item);
            } catch (...) {
                Fail(item, std::current_exception());
            }
        }
    }

    void RethrowFailure() const
    {
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

private:
    void Fail(size_t item, std::exception_ptr failure)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_ || item < failedItem_.load()) {
            failure_ = failure;
            failedItem_.store(item);
        }
    }

    const size_t count_;
    const std::function<void(size_t)>& work_;
    std::atomic<size_t> next_{0};
    std::atomic<size_t> failedItem_{std::numeric_limits<size_t>::max()};
    std::mutex mutex_;
    std::exception_ptr failure_;
};

}  // namespace

unsigned ParallelWorkers()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

void RunInParallel(size_t count, const std::function<void(size_t item)>& work)
{
    TWorkShare share(count, work);
    std::vector<std::thread> helpers;
    const size_t wanted = std::min<size_t>(ParallelWorkers(), count) - (count > 0 ? 1 : 0);
    for (size_t i = 0; i < wanted; ++i) {
        try {
            helpers.emplace_back([&share] { share.Run(); });
        } catch (const std::system_error&) {
            // No more threads to be had: the ones there are (the caller's at least) do the work.
            break;
        }
    }
    share.Run();
    for (std::thread& helper : helpers) {
        helper.join();
    }
    share.RethrowFailure();
}

void RunInParallel(size_t count, const std::function<void(size_t item)>& work, uint64_t pixels)
{
    if (pixels >= kPixelsWorthAThread) {
        RunInParallel(count, work);
        return;
    }
    for (size_t item = 0; item < count; ++item) {
        work(item);
    }
}
