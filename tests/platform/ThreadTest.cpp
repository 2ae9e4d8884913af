/*
 * Tests the worker-thread layer. Threads start suspended or at once, and Synchronize runs a step
 * on the main thread while the worker waits. The main thread serves those requests through
 * CheckSynchronize, WaitFor, a nested wait inside a step, or a Qt event loop. Other tests cover
 * errors raised in steps or escaping Execute, self-deleting threads, destroying a running thread,
 * auto- and manual-reset events, the tick clock and Sleep, and a list whose lock its holder may
 * take again while other threads wait.
 */
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/TEvent.h"
#include "platform/TThread.h"
#include "platform/TThreadList.h"
#include "tests/support/ServeUntil.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs a function as its Execute.
class LambdaThread : public TThread {
public:
    // Passes true to TThread and calls Start at once only when suspended is false; most tests pass
    // just a body and start the thread themselves.
    explicit LambdaThread(std::function<void(LambdaThread&)> body, bool suspended = true)
        : TThread(true), body_(std::move(body))
    {
        if (!suspended) {
            Start();
        }
    }
    // When destroyed_ is set, the destructor raises the flag so a test can see that a self-freeing
    // thread really was deleted.
    ~LambdaThread() override
    {
        if (destroyed_ != nullptr) {
            destroyed_->store(true);
        }
    }
    // Points at a flag the test owns, which must outlive the thread.
    std::atomic<bool>* destroyed_ = nullptr;

protected:
    // Hands the thread itself to the body, so a body can poll Terminated.
    void Execute() override { body_(*this); }

private:
    std::function<void(LambdaThread&)> body_;
};

} // namespace

TEST(Thread, SynchronizeRunsTheStepOnTheMainThreadAndWaitsForIt)
{
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> returned{false};
    LambdaThread worker([&](LambdaThread&) {
        TThread::Synchronize([&] { ranOnMain = IsMainThread(); });
        returned = true;
    });
    worker.Start();
    // Nothing serves the request yet, so the worker must still be blocked in Synchronize.
    Sleep(50);
    EXPECT_FALSE(returned.load());
    // ServeUntil must report the condition met: serving on this thread lets the step run, where
    // IsMainThread gives true, and lets the worker return.
    ASSERT_TRUE(ServeUntil([&] { return returned.load(); }));
    EXPECT_TRUE(ranOnMain.load());
    // Joins the worker before its lambda's captured locals go out of scope.
    worker.WaitFor();
}

TEST(Thread, WaitForOnTheMainThreadServesAWorkerThatSynchronizes)
{
    std::atomic<int> steps{0};
    LambdaThread worker([&](LambdaThread&) {
        for (int i = 0; i < 20; ++i) {
            TThread::Synchronize([&] { ++steps; });
        }
    });
    worker.Start();
    worker.WaitFor();  // would never return if the main thread stopped serving requests
    EXPECT_TRUE(worker.Finished());
    EXPECT_EQ(steps.load(), 20);
}

TEST(Thread, DestroyingARunningThreadTerminatesAndWaitsForIt)
{
    std::atomic<int> rounds{0};
    {
        LambdaThread worker([&](LambdaThread& self) {
            while (!self.Terminated()) {
                TThread::Synchronize([&] { ++rounds; });
            }
        });
        worker.Start();
        ASSERT_TRUE(ServeUntil([&] { return rounds.load() >= 3; }));
    }
    // Leaving the block destroyed the worker while it was still looping. rounds no longer grows
    // even when queued requests are given 20 ms to be served, so the destructor must have ended
    // the loop and waited for it.
    const int after = rounds.load();
    CheckSynchronize(20);
    EXPECT_EQ(rounds.load(), after);
}

TEST(Thread, SynchronizeOnTheMainThreadRunsDirectly)
{
    bool ran = false;
    // On the main thread the step runs before Synchronize returns, with nothing queued.
    TThread::Synchronize([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(Thread, CheckSynchronizeWithNothingPendingReturnsFalse)
{
    EXPECT_FALSE(CheckSynchronize(0));
    EXPECT_FALSE(CheckSynchronize(10));
}

TEST(Thread, CheckSynchronizeOffTheMainThreadServesNothing)
{
    std::atomic<bool> result{true};
    std::thread other([&] { result = CheckSynchronize(0); });
    other.join();
    EXPECT_FALSE(result.load());
}

TEST(Thread, ErrorOfASynchronizedStepIsRaisedInTheWorker)
{
    std::string caught;
    LambdaThread worker([&](LambdaThread&) {
        try {
            // The exception thrown on the main thread comes back out of Synchronize in the worker
            // with its type and message.
            TThread::Synchronize([] { throw EInvalidGraphic("step failed"); });
        } catch (const EInvalidGraphic& e) {
            caught = e.Message();
        }
    });
    worker.Start();
    worker.WaitFor();
    EXPECT_EQ(caught, "step failed");
}

TEST(Thread, ErrorEscapingExecuteIsKeptAsFatalException)
{
    LambdaThread worker([](LambdaThread&) { throw EReadError("broken"); });
    worker.Start();
    worker.WaitFor();
    // An exception leaving Execute stays inside the thread; it is kept and can be rethrown here
    // with its type.
    ASSERT_TRUE(worker.FatalException());
    EXPECT_THROW(std::rethrow_exception(worker.FatalException()), EReadError);
}

// A step that waits for a second worker while a request of that worker is queued behind the
// step's own request: the nested wait must still find and serve it.
TEST(Thread, NestedWaitInsideAStepServesRequestsQueuedBehindIt)
{
    std::atomic<bool> secondDone{false};
    LambdaThread second([&](LambdaThread&) {
        TThread::Synchronize([] {});
        secondDone = true;
    });
    LambdaThread first([&](LambdaThread&) {
        TThread::Synchronize([&] {
            second.Start();
            second.WaitFor();
        });
    });
    // first's step runs on the main thread and there starts second and waits for it. second's own
    // request is queued behind that running step, so the WaitFor inside the step must serve it, or
    // both threads would wait forever.
    first.Start();
    first.WaitFor();
    EXPECT_TRUE(secondDone.load());
}

TEST(Thread, SuspendedThreadRunsOnlyAfterStart)
{
    std::atomic<bool> ran{false};
    // Created suspended: the body has not run after 20 ms, and Resume lets it run.
    LambdaThread worker([&](LambdaThread&) { ran = true; });
    Sleep(20);
    EXPECT_FALSE(ran.load());
    EXPECT_TRUE(worker.Suspended());
    worker.Resume();
    worker.WaitFor();
    EXPECT_TRUE(ran.load());
    EXPECT_FALSE(worker.Suspended());
}

TEST(Thread, TerminatedBeforeStartSkipsExecute)
{
    std::atomic<bool> ran{false};
    LambdaThread worker([&](LambdaThread&) { ran = true; });
    // Terminated before Start, the thread still finishes, yet the body never runs.
    worker.Terminate();
    worker.Start();
    worker.WaitFor();
    EXPECT_FALSE(ran.load());
    EXPECT_TRUE(worker.Finished());
}

TEST(Thread, FreeOnTerminateDeletesItselfAfterExecute)
{
    std::atomic<bool> destroyed{false};
    // The test never deletes it: with FreeOnTerminate the thread deletes itself after Execute,
    // which cannot end until the main thread serves the Synchronize step.
    auto* worker = new LambdaThread([](LambdaThread&) { TThread::Synchronize([] {}); });
    worker->destroyed_ = &destroyed;
    worker->SetFreeOnTerminate(true);
    worker->Start();
    EXPECT_TRUE(ServeUntil([&] { return destroyed.load(); }));
}

TEST(Thread, FatalErrorOfASelfFreeingThreadReachesTheErrorHandler)
{
    std::string reported;
    // The handler receives the exception that left Execute of a thread that deletes itself, so no
    // owner is left to ask FatalException.
    SetThreadErrorHandler([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const Exception& e) {
            reported = e.Message();
        }
    });
    auto* worker = new LambdaThread([](LambdaThread&) { throw EInvalidGraphic("lost otherwise"); });
    worker->SetFreeOnTerminate(true);
    worker->Start();
    EXPECT_TRUE(ServeUntil([&] { return !reported.empty(); }));
    EXPECT_EQ(reported, "lost otherwise");
    // Clearing the handler stops later tests from writing into reported, a local about to go away.
    SetThreadErrorHandler(nullptr);
}

TEST(Thread, PriorityIsKept)
{
    LambdaThread worker([](LambdaThread&) {});
    EXPECT_EQ(worker.Priority(), TThreadPriority::tpNormal);
    worker.SetPriority(TThreadPriority::tpLower);
    EXPECT_EQ(worker.Priority(), TThreadPriority::tpLower);
}

TEST(Thread, QtEventLoopServesRequests)
{
    int argc = 1;
    char name[] = "platform_tests";
    char* argv[] = {name, nullptr};
    // A QCoreApplication must exist before the event loop and timers can run.
    QCoreApplication app(argc, argv);
    std::atomic<bool> ranOnMain{false};
    LambdaThread worker([&](LambdaThread&) { TThread::Synchronize([&] { ranOnMain = IsMainThread(); }); });
    QEventLoop loop;
    QTimer poll;
    // The poll quits the loop once the worker has finished; the single shot ends it after 10
    // seconds in any case, so a hang fails the test rather than blocking it.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (worker.Finished()) {
            loop.quit();
        }
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    poll.start(5);
    worker.Start();
    loop.exec();  // only the event loop runs here: no CheckSynchronize of our own
    EXPECT_TRUE(worker.Finished());
    EXPECT_TRUE(ranOnMain.load());
}

TEST(Event, AutoResetLetsOneWaitPassPerSignal)
{
    TEvent event;
    // Auto-reset: one wait takes the signal and the next times out.
    EXPECT_EQ(event.WaitFor(0), TWaitResult::wrTimeout);
    event.SetEvent();
    EXPECT_EQ(event.WaitFor(0), TWaitResult::wrSignaled);
    EXPECT_EQ(event.WaitFor(0), TWaitResult::wrTimeout);
}

TEST(Event, ManualResetStaysSignalledUntilReset)
{
    // This event starts signalled and stays so through waits until ResetEvent.
    TEvent event(true, true);
    EXPECT_EQ(event.WaitFor(0), TWaitResult::wrSignaled);
    EXPECT_EQ(event.WaitFor(0), TWaitResult::wrSignaled);
    event.ResetEvent();
    EXPECT_EQ(event.WaitFor(0), TWaitResult::wrTimeout);
}

TEST(Event, TimedWaitEndsAfterItsTimeOut)
{
    TEvent event;
    const int64_t start = GetTickCount();
    EXPECT_EQ(event.WaitFor(60), TWaitResult::wrTimeout);
    // 55 rather than 60 leaves room for the tick's granularity.
    EXPECT_GE(GetTickCount() - start, 55);
}

TEST(Event, SignalFromAnotherThreadWakesAWaiterEarly)
{
    TEvent event;
    std::thread signaller([&] {
        Sleep(20);
        event.SetEvent();
    });
    // The signal comes after about 20 ms. A wait under 20000 ms, far below the 30000 ms timeout,
    // shows the signal ended it.
    const int64_t start = GetTickCount();
    EXPECT_EQ(event.WaitFor(30000), TWaitResult::wrSignaled);
    EXPECT_LT(GetTickCount() - start, 20000);
    signaller.join();
}

TEST(Clock, SleepWaitsAtLeastTheTimeAndTheClockNeverGoesBack)
{
    const int64_t start = GetTickCount();
    Sleep(30);
    const int64_t end = GetTickCount();
    // 29 rather than 30 allows for rounding of the millisecond tick.
    EXPECT_GE(end - start, 29);
    Sleep(0);
    EXPECT_GE(GetTickCount(), end);
}

TEST(ThreadList, LockIsReentrantForItsHolder)
{
    TThreadList<int> list;
    list.Add(1);
    {
        // Guard holds the list's lock for its lifetime and reaches the underlying container
        // through ->. A second Guard on the same thread does not block.
        TThreadList<int>::Guard outer(list);
        TThreadList<int>::Guard inner(list);  // the same thread locks again
        inner->push_back(2);
        EXPECT_EQ(list.Count(), 2);
    }
    list.Remove(1);
    EXPECT_FALSE(list.Contains(1));
    EXPECT_TRUE(list.Contains(2));
}

TEST(ThreadList, HolderKeepsOtherThreadsOut)
{
    TThreadList<int> list;
    std::atomic<bool> added{false};
    std::thread other;
    {
        TThreadList<int>::Guard guard(list);
        // While guard is held the other thread's Add blocks, so nothing is added after 30 ms. It
        // goes ahead once the block ends, and join waits for it.
        other = std::thread([&] {
            list.Add(7);
            added = true;
        });
        Sleep(30);
        EXPECT_FALSE(added.load());
        EXPECT_TRUE(guard->empty());
    }
    other.join();
    EXPECT_TRUE(added.load());
}
