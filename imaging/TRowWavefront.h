#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

// Two threads going down the rows of a sequence of pictures together. The caller's thread takes
// each picture row by row, picture after picture (error diffusion, which goes from pixel to pixel
// and cannot be shared out). Before it takes row r of picture p (from the second picture on), that
// row must be prepared for picture p, which in turn needs row r of picture p - 1 taken. A helper
// thread prepares each row as soon as the caller has taken it in the picture before, so it works
// one picture ahead, just behind the caller; a row the helper has not reached, the caller prepares
// itself, and while it waits for a row the helper is at, it prepares rows further down. Every row
// of every picture after the first is prepared exactly once, by one of the two.
//
// Without a thread to be had the caller prepares every row: the result is the same.
class TRowWavefront {
public:
    // prepare(picture, row, worker): worker 0 is the caller's thread, 1 the helper's; each works on
    // things of its own per worker (a palette search, say) besides the row.
    using TPrepare = std::function<void(int picture, int row, int worker)>;

    TRowWavefront(int pictures, int rows, TPrepare prepare);
    // Stops the helper and waits for it (a caller that failed half way leaves through here).
    ~TRowWavefront();
    TRowWavefront(const TRowWavefront&) = delete;
    TRowWavefront& operator=(const TRowWavefront&) = delete;

    // The caller, before and after taking row `row` of picture `picture`, in order. Before throws
    // what the helper's preparation threw.
    void BeforeRow(int picture, int row);
    void AfterRow(int picture, int row);
    // Waits for the helper; throws what it threw.
    void Finish();

private:
    void PrepareAhead();
    // Claims the row for picture `picture`; false when the other thread had claimed it.
    bool Claim(int picture, int row);
    // Prepares a claimed row and makes it known.
    void Prepare(int picture, int row, int worker);
    void Stop();

    const int pictures_;
    const int rows_;
    TPrepare prepare_;
    // Per row, the last picture whose preparation of it was claimed, and was done.
    std::unique_ptr<std::atomic<int>[]> claimed_;
    std::unique_ptr<std::atomic<int>[]> prepared_;
    // Rows the caller has taken, counted over all pictures.
    std::atomic<int64_t> taken_{0};
    std::atomic<bool> stopped_{false};
    std::atomic<bool> helperFailed_{false};
    std::exception_ptr helperFailure_;
    std::mutex mutex_;
    std::condition_variable rowTaken_;
    // Under mutex_: how many rows taken wake the helper, which waits for them.
    static constexpr int64_t NoWakeUp = std::numeric_limits<int64_t>::max();
    int64_t wakeAt_ = NoWakeUp;
    // Declared last: the helper is waited for before anything it uses goes.
    std::future<void> helper_;
};
