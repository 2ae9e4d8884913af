#pragma once

#include "platform/ScreenCapture.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class TRecordingSpool;

// Takes pictures from a source at a steady rate on a thread of its own and keeps them in a spool,
// each with the time it was taken: microseconds of recording, from Start, paused time left out.
// A picture that shows nothing new is kept as the time only.
//
// Start, Pause, Resume and Stop come from one thread (a window's, a command's); the counters can
// be read from any. A failure of the source or the spool (the display gone, a full disk) ends
// the recording: Failed() turns true and Error() says why; Stop still has to be called.
class TScreenRecorder {
public:
    TScreenRecorder(std::unique_ptr<TScreenSource> source, TRecordingSpool& spool, double picturesPerSecond);
    ~TScreenRecorder();
    TScreenRecorder(const TScreenRecorder&) = delete;
    TScreenRecorder& operator=(const TScreenRecorder&) = delete;

    void Start();
    // Returns once no picture is being taken: nothing shown on the screen after Pause returns is
    // recorded until Resume.
    void Pause();
    void Resume();
    // Ends the recording; afterwards the spool holds every picture and Length() is final.
    void Stop();

    bool Paused() const;
    bool Failed() const;
    std::string Error() const;
    // Microseconds recorded so far (since Start, without the pauses); after Stop, the whole length.
    int64_t Length() const;

private:
    using TClock = std::chrono::steady_clock;

    void Run();
    void TakePicture();
    int64_t RecordedUntil(TClock::time_point now) const;

    std::unique_ptr<TScreenSource> source_;
    TRecordingSpool& spool_;
    TClock::duration period_;
    TScreenPicture picture_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    bool running_ = false;
    bool stopping_ = false;
    bool paused_ = false;
    bool takingPicture_ = false;
    TClock::time_point startedAt_;
    TClock::time_point pausedAt_;
    TClock::duration pausedFor_{};
    TClock::time_point stoppedAt_;
    bool stopped_ = false;
    std::string error_;
};
