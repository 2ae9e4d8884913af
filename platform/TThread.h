#pragma once

#include "platform/TObject.h"

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

// Scheduling hint of a thread. Stored and reported; the desktop scheduler is left to decide, as
// raising priority needs privileges an editor does not have.
enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// A worker thread. A subclass puts its work in Execute and checks Terminated to stop early.
//
// Everything that touches windows, canvases shown on screen or handlers of the user interface
// must run on the main thread: a worker hands such steps to Synchronize, which runs them there and
// waits. The main thread runs them whenever it calls CheckSynchronize, and by itself while a Qt
// event loop is running. A main thread that waits for a worker (WaitFor, or its own loop around
// CheckSynchronize) keeps serving these requests, so a worker blocked in Synchronize always ends.
class TThread : public TObject {
public:
    // A suspended thread starts running Execute only on Start (or Resume).
    explicit TThread(bool createSuspended);
    // A thread still running is told to terminate and waited for. Threads that free themselves
    // are deleted by their own thread once Execute has returned.
    ~TThread() override;
    const char* ClassName() const override { return "TThread"; }

    void Start();
    void Resume() { Start(); }
    bool Suspended() const { return !started_.load(); }

    // Asks Execute to return; the thread itself decides when.
    void Terminate() { terminated_.store(true); }
    bool Terminated() const { return terminated_.load(); }
    // Execute has returned (or the thread never ran and was not started).
    bool Finished() const { return finished_.load(); }

    // Waits until Execute has returned; a suspended thread is not waited for. Must not be called
    // from the thread itself or on a thread that frees itself.
    void WaitFor();

    // When set (before Start), the thread deletes itself after Execute has returned.
    void SetFreeOnTerminate(bool value) { freeOnTerminate_.store(value); }
    bool FreeOnTerminate() const { return freeOnTerminate_.load(); }

    void SetPriority(TThreadPriority priority) { priority_.store(priority); }
    TThreadPriority Priority() const { return priority_.load(); }

    // An exception that escaped Execute, or none.
    std::exception_ptr FatalException() const { return fatalException_; }

    // Runs method on the main thread and waits until it has run. An exception it raises is raised
    // again here. Called on the main thread, it simply runs method.
    static void Synchronize(const std::function<void()>& method);
    // Hands method to the main thread without waiting; it runs at the next CheckSynchronize.
    static void Queue(std::function<void()> method);

protected:
    virtual void Execute() = 0;
    // Runs on the thread after Execute has returned, also when the thread was terminated before
    // it ever ran Execute.
    virtual void DoTerminate() {}

private:
    static void ThreadProc(TThread* self);

    std::mutex startGate_;
    std::thread thread_;
    std::atomic<bool> started_{false};
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> freeOnTerminate_{false};
    std::atomic<TThreadPriority> priority_{TThreadPriority::tpNormal};
    std::exception_ptr fatalException_;
};

// True on the thread that started the program (the one that runs the user interface).
bool IsMainThread();

// Main thread only: runs the synchronisation requests workers have queued, one at a time, until
// none is left. When none is pending, waits up to timeoutMs milliseconds for one to arrive (or
// for a worker to finish). Returns whether any request ran.
bool CheckSynchronize(int timeoutMs = 0);

// Where errors go that a thread which frees itself can hand to nobody (for example a failure of
// its play loop that it caught and kept). Runs on the main thread; by default the message is
// written to the standard error stream.
using TThreadErrorHandler = std::function<void(std::exception_ptr error)>;
void SetThreadErrorHandler(TThreadErrorHandler handler);
// Queues error for the handler above.
void ReportThreadError(std::exception_ptr error);
