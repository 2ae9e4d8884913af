/*
 * Runs a worker thread that, at each due time, takes a picture from the source and adds it to the
 * spool, stamped with the microseconds recorded so far. Start launches Run. Pause, Resume and Stop
 * change flags under mutex_ and notify wake_, which the worker waits on. The worker sets
 * takingPicture_ around each picture, so Pause can wait for one in progress to finish. A stamp is
 * the clock minus startedAt_ minus pausedFor_, so paused time is left out of both the pictures'
 * times and Length. A failure ends the thread and stays in error_ for Failed and Error.
 */
#include "platform/ScreenRecorder.h"

#include "platform/Exceptions.h"
#include "platform/RecordingSpool.h"

#include <new>

// period_ is one over the rate, in clock ticks: 25 pictures per second gives 40 ms.
TScreenRecorder::TScreenRecorder(std::unique_ptr<TScreenSource> source, TRecordingSpool& spool, double picturesPerSecond)
    : source_(std::move(source)),
      spool_(spool),
      period_(std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(1.0 / picturesPerSecond)))
{
}

TScreenRecorder::~TScreenRecorder()
{
    // The worker must be joined before source_ and picture_, which it uses, are destroyed; a
    // std::thread still joinable when destroyed would end the program.
    Stop();
}

void TScreenRecorder::Start()
{
    std::unique_lock<std::mutex> lock(mutex_);
    // A recorder starts only once: after Stop, stopped_ keeps Start from launching a second
    // thread.
    if (running_ || stopped_) {
        return;
    }
    running_ = true;
    startedAt_ = TClock::now();
    thread_ = std::thread([this] { Run(); });
}

void TScreenRecorder::Pause()
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (running_ && !paused_) {
        paused_ = true;
        // Resume or Stop later adds the time since pausedAt_ to pausedFor_.
        pausedAt_ = TClock::now();
    }
    // A picture already being read could otherwise show what is painted after the pause.
    wake_.wait(lock, [this] { return !takingPicture_; });
}

void TScreenRecorder::Resume()
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!paused_) {
            return;
        }
        paused_ = false;
        // Paused at 10 s and resumed at 13 s: pausedFor_ grows by 3 s, so a picture taken 20 s
        // after Start is stamped 17 s.
        pausedFor_ += TClock::now() - pausedAt_;
    }
    // This wakes Run's wait for !paused_; notifying after the lock is released lets the worker
    // take the mutex at once.
    wake_.notify_all();
}

void TScreenRecorder::Stop()
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!running_) {
            return;
        }
        const TClock::time_point now = TClock::now();
        // A pause still open at Stop is closed here, so that Length ends at stoppedAt_ without the
        // paused time in it.
        if (paused_) {
            pausedFor_ += now - pausedAt_;
            paused_ = false;
        }
        stoppedAt_ = now;
        // stopping_ ends both of Run's waits, the one during a pause included.
        stopping_ = true;
    }
    wake_.notify_all();
    // The join happens without the lock, because Run needs the mutex to finish its picture and see
    // stopping_.
    thread_.join();
    std::unique_lock<std::mutex> lock(mutex_);
    running_ = false;
    stopped_ = true;
}

bool TScreenRecorder::Paused() const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return paused_;
}

bool TScreenRecorder::Failed() const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return !error_.empty();
}

std::string TScreenRecorder::Error() const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return error_;
}

int64_t TScreenRecorder::Length() const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Before Start nothing has been recorded, and startedAt_ holds no time yet.
    if (!running_ && !stopped_) {
        return 0;
    }
    // The count ends at stoppedAt_ once Stop has begun and at pausedAt_ during a pause, so it
    // stands still while paused; otherwise it runs to now.
    return RecordedUntil(stopping_ || stopped_ ? stoppedAt_ : paused_ ? pausedAt_ : TClock::now());
}

int64_t TScreenRecorder::RecordedUntil(TClock::time_point now) const
{
    // Callers hold mutex_, because Resume and Stop change pausedFor_.
    return std::chrono::duration_cast<std::chrono::microseconds>(now - startedAt_ - pausedFor_).count();
}

void TScreenRecorder::Run()
{
    // Pictures are due at whole periods from the start (shifted by pauses); one that could not be
    // taken in time is not made up for: the picture after it covers its time.
    TClock::time_point due = TClock::now();
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The first wait sleeps until the due time unless Stop comes first; the second holds
            // the worker for as long as the recording is paused.
            wake_.wait_until(lock, due, [this] { return stopping_; });
            wake_.wait(lock, [this] { return stopping_ || !paused_; });
            if (stopping_) {
                return;
            }
            // The flag is set under the same lock that saw !paused_, so a Pause either comes
            // before it or waits until this picture is done.
            takingPicture_ = true;
        }
        std::string error;
        try {
            // The picture is taken without the lock, so Paused, Length and the other counters can
            // still be read meanwhile.
            TakePicture();
        } catch (const Exception& e) {
            error = e.Message();
        } catch (const std::bad_alloc&) {
            error = "Out of memory";
        }
        {
            std::unique_lock<std::mutex> lock(mutex_);
            takingPicture_ = false;
            error_ = error;
        }
        wake_.notify_all();
        // On a failure the thread ends, but running_ stays true until Stop joins it.
        if (!error.empty()) {
            return;
        }
        const TClock::time_point now = TClock::now();
        // With a 40 ms period, due at 100 ms and the picture done at 190 ms: due becomes 140; (190
        // − 140) / 40 = 1, so due moves on by 80 to 220, the next whole period after now.
        due += period_;
        if (due < now) {
            due += (now - due) / period_ * period_ + period_;
        }
    }
}

void TScreenRecorder::TakePicture()
{
    int64_t time = 0;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The time is read before the grab, under the lock that RecordedUntil needs.
        time = RecordedUntil(TClock::now());
    }
    const bool first = spool_.Count() == 0;
    // While the spool is empty, the picture is added in full whatever Grab reports.
    if (source_->Grab(picture_) || first) {
        spool_.Add(picture_, time);
    } else {
        // Only the time is kept; the picture before it stands for this moment too.
        spool_.AddUnchanged(time);
    }
}
