#include "imaging/TRowWavefront.h"

#include "platform/ParallelWork.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace {

// A helper that has caught up with the caller sleeps until the caller is this many rows further
// (at most to the end of the picture before), so that it is not woken for every row. The caller
// needs its work only once it reaches the next picture, a whole picture later.
constexpr int RowsPerWakeUp = 16;

}  // namespace

TRowWavefront::TRowWavefront(int pictures, int rows, TPrepare prepare)
    : pictures_(pictures), rows_(rows), prepare_(std::move(prepare)),
      claimed_(std::make_unique<std::atomic<int>[]>(static_cast<size_t>(rows))),
      prepared_(std::make_unique<std::atomic<int>[]>(static_cast<size_t>(rows)))
{
    // The first picture needs no preparation: every row counts as prepared for it.
    for (int row = 0; row < rows_; ++row) {
        claimed_[static_cast<size_t>(row)].store(0);
        prepared_[static_cast<size_t>(row)].store(0);
    }
    if (pictures_ > 1 && rows_ > 0) {
        helper_ = RunBeside([this] { PrepareAhead(); });
    }
}

TRowWavefront::~TRowWavefront()
{
    Stop();
    if (helper_.valid()) {
        helper_.wait();
    }
}

void TRowWavefront::Stop()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopped_.store(true);
    }
    rowTaken_.notify_all();
}

bool TRowWavefront::Claim(int picture, int row)
{
    int expected = picture - 1;
    return claimed_[static_cast<size_t>(row)].compare_exchange_strong(expected, picture);
}

void TRowWavefront::PrepareAhead()
{
    try {
        for (int picture = 1; picture < pictures_; ++picture) {
            for (int row = 0; row < rows_; ++row) {
                // Row `row` of the picture before must have been taken.
                const int64_t needed = static_cast<int64_t>(picture - 1) * rows_ + row + 1;
                if (taken_.load(std::memory_order_acquire) < needed) {
                    std::unique_lock<std::mutex> lock(mutex_);
                    wakeAt_ = std::min(needed + RowsPerWakeUp, static_cast<int64_t>(picture) * rows_);
                    rowTaken_.wait(lock, [&] { return stopped_.load() || taken_.load(std::memory_order_acquire) >= needed; });
                    wakeAt_ = NoWakeUp;
                }
                if (stopped_.load()) {
                    return;
                }
                if (Claim(picture, row)) {
                    Prepare(picture, row, 1);
                }
            }
        }
    } catch (...) {
        helperFailure_ = std::current_exception();
        helperFailed_.store(true, std::memory_order_release);
    }
}

void TRowWavefront::BeforeRow(int picture, int row)
{
    if (picture == 0) {
        return;
    }
    if (Claim(picture, row)) {
        Prepare(picture, row, 0);
        return;
    }
    // The helper is preparing this very row. Rather than wait, the caller prepares rows further
    // down that nobody has claimed yet (it has taken them all in the picture before), which shares
    // the preparing out when the helper is the slower of the two.
    int ahead = row + 1;
    while (prepared_[static_cast<size_t>(row)].load(std::memory_order_acquire) != picture) {
        if (helperFailed_.load(std::memory_order_acquire)) {
            std::rethrow_exception(helperFailure_);
        }
        if (ahead < rows_) {
            if (Claim(picture, ahead)) {
                Prepare(picture, ahead, 0);
            }
            ++ahead;
        } else {
            std::this_thread::yield();
        }
    }
}

void TRowWavefront::Prepare(int picture, int row, int worker)
{
    prepare_(picture, row, worker);
    prepared_[static_cast<size_t>(row)].store(picture, std::memory_order_release);
}

void TRowWavefront::AfterRow(int picture, int row)
{
    const int64_t taken = static_cast<int64_t>(picture) * rows_ + row + 1;
    bool wake = false;
    {
        // Under the lock, so that a helper about to wait cannot miss the news.
        const std::lock_guard<std::mutex> lock(mutex_);
        taken_.store(taken, std::memory_order_release);
        wake = taken >= wakeAt_;
    }
    if (wake) {
        rowTaken_.notify_one();
    }
}

void TRowWavefront::Finish()
{
    Stop();
    if (helper_.valid()) {
        helper_.get();
    }
    if (helperFailed_.load(std::memory_order_acquire)) {
        std::rethrow_exception(helperFailure_);
    }
}
