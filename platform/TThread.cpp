#include "platform/TThread.h"

#include "platform/Exceptions.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>

namespace {

// Static initialisation runs on the thread that starts the program.
const std::thread::id gMainThreadId = std::this_thread::get_id();

struct SyncRequest {
    std::function<void()> method;
    bool waited = false;  // a Synchronize caller blocks until done
    bool done = false;
    std::exception_ptr error;
};

// Requests from workers to the main thread. The main thread sleeps on mainWake when it waits for
// requests or for workers to finish; workers sleep on requestDone until their request has run.
struct SyncState {
    std::mutex mutex;
    std::condition_variable mainWake;
    std::condition_variable requestDone;
    std::deque<std::shared_ptr<SyncRequest>> queue;
    uint64_t wakeCount = 0;  // bumped whenever a worker finishes, so waiters notice
    TThreadErrorHandler errorHandler;
};

// Never destroyed: a thread that frees itself may still be finishing while the program exits.
SyncState& State()
{
    static SyncState* state = new SyncState;
    return *state;
}

// A Qt event loop on the main thread serves requests as well, so that workers make progress
// while the user interface simply runs. Without an application object, callers of
// CheckSynchronize serve them.
void WakeEventLoop()
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, [] { CheckSynchronize(0); }, Qt::QueuedConnection);
    }
}

void Enqueue(const std::shared_ptr<SyncRequest>& request)
{
    SyncState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.queue.push_back(request);
    }
    state.mainWake.notify_all();
    WakeEventLoop();
}

void WriteErrorToConsole(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Flipvane: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Flipvane: unknown error in a worker thread\n");
    }
}

void HandleError(std::exception_ptr error)
{
    TThreadErrorHandler handler;
    {
        SyncState& state = State();
        std::lock_guard<std::mutex> lock(state.mutex);
        handler = state.errorHandler;
    }
    try {
        if (handler) {
            handler(error);
        } else {
            WriteErrorToConsole(error);
        }
    } catch (...) {
        WriteErrorToConsole(std::current_exception());
    }
}

} // namespace

bool IsMainThread() { return std::this_thread::get_id() == gMainThreadId; }

bool CheckSynchronize(int timeoutMs)
{
    if (!IsMainThread()) {
        return false;
    }
    SyncState& state = State();
    std::unique_lock<std::mutex> lock(state.mutex);
    if (state.queue.empty() && timeoutMs > 0) {
        const uint64_t seen = state.wakeCount;
        state.mainWake.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return !state.queue.empty() || state.wakeCount != seen; });
    }
    bool ran = false;
    // One request at a time: a request may itself wait for another worker whose request is
    // queued behind it, which must then still be in the queue for the nested wait to serve.
    while (!state.queue.empty()) {
        std::shared_ptr<SyncRequest> request = state.queue.front();
        state.queue.pop_front();
        lock.unlock();
        std::exception_ptr error;
        try {
            request->method();
        } catch (...) {
            error = std::current_exception();
        }
        ran = true;
        if (!request->waited && error) {
            HandleError(error);
        }
        lock.lock();
        request->error = error;
        request->done = true;
        state.requestDone.notify_all();
    }
    return ran;
}

void SetThreadErrorHandler(TThreadErrorHandler handler)
{
    SyncState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.errorHandler = std::move(handler);
}

void ReportThreadError(std::exception_ptr error)
{
    if (!error) {
        return;
    }
    TThread::Queue([error] { HandleError(error); });
}

TThread::TThread(bool createSuspended)
{
    if (!createSuspended) {
        Start();
    }
}

TThread::~TThread()
{
    {
        std::lock_guard<std::mutex> gate(startGate_);
        if (!thread_.joinable()) {
            return;
        }
        if (thread_.get_id() == std::this_thread::get_id()) {
            // Freed by its own thread after Execute: nobody is left to join it.
            thread_.detach();
            return;
        }
    }
    Terminate();
    WaitFor();
    thread_.join();
}

void TThread::Start()
{
    std::lock_guard<std::mutex> gate(startGate_);
    if (started_.load() || finished_.load()) {
        return;
    }
    try {
        thread_ = std::thread(&TThread::ThreadProc, this);
    } catch (const std::system_error& e) {
        throw EPlatformError(std::string("Thread creation error: ") + e.what());
    }
    started_.store(true);
}

void TThread::ThreadProc(TThread* self)
{
    {
        // Start must have stored the thread object before this thread may detach or delete it.
        std::lock_guard<std::mutex> gate(self->startGate_);
    }
    try {
        if (!self->Terminated()) {
            self->Execute();
        }
    } catch (...) {
        self->fatalException_ = std::current_exception();
    }
    try {
        self->DoTerminate();
    } catch (...) {
        if (!self->fatalException_) {
            self->fatalException_ = std::current_exception();
        }
    }
    const bool freeSelf = self->freeOnTerminate_.load();
    const std::exception_ptr fatal = self->fatalException_;
    SyncState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        self->finished_.store(true);
        ++state.wakeCount;
    }
    state.mainWake.notify_all();
    if (freeSelf) {
        // Nobody else holds on to a thread that frees itself, so an error it kept would be lost.
        delete self;
        ReportThreadError(fatal);
    }
}

void TThread::WaitFor()
{
    if (!started_.load() || std::this_thread::get_id() == thread_.get_id()) {
        return;
    }
    SyncState& state = State();
    std::unique_lock<std::mutex> lock(state.mutex);
    while (!finished_.load()) {
        if (IsMainThread() && !state.queue.empty()) {
            lock.unlock();
            CheckSynchronize(0);
            lock.lock();
            continue;
        }
        state.mainWake.wait(lock);
    }
}

void TThread::Synchronize(const std::function<void()>& method)
{
    if (IsMainThread()) {
        method();
        return;
    }
    auto request = std::make_shared<SyncRequest>();
    request->method = method;
    request->waited = true;
    Enqueue(request);
    SyncState& state = State();
    {
        std::unique_lock<std::mutex> lock(state.mutex);
        state.requestDone.wait(lock, [&] { return request->done; });
    }
    if (request->error) {
        std::rethrow_exception(request->error);
    }
}

void TThread::Queue(std::function<void()> method)
{
    auto request = std::make_shared<SyncRequest>();
    request->method = std::move(method);
    Enqueue(request);
}
