#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <system_error>
#include <utility>

// Work whose items do not depend on each other (the frames of a file being compressed, say) runs
// on every core the machine has: the caller's thread takes items too, beside ParallelWorkers() - 1
// helper threads started for the call. The result must not depend on which thread ran an item, so
// items write only to places of their own.
//
// Returns when the work is done. When items throw, every item below a failed one still runs (items
// above it may not), and the exception of the lowest-numbered failing item is rethrown on the
// caller's thread: the error a user sees is the one a loop in item order would have met first.
void RunInParallel(size_t count, const std::function<void(size_t item)>& work);

// Work on fewer pixels than this runs on the caller's thread alone: starting a thread costs about
// as much as coding or mapping that many pixels (a document of thousands of tiny frames would
// otherwise spend its time starting threads).
constexpr uint64_t kPixelsWorthAThread = uint64_t{1} << 16;

// The same for work on `pixels` pixels in all: on the caller's thread alone when they are fewer
// than kPixelsWorthAThread.
void RunInParallel(size_t count, const std::function<void(size_t item)>& work, uint64_t pixels);

// How many threads RunInParallel uses at most: the processor cores, at least one.
unsigned ParallelWorkers();

// Starts work on a thread of its own, beside the caller, and returns its future (whose get()
// returns the result or throws what the work threw). Where no thread can be had, the work runs on
// the caller's thread when the result is asked for.
template <class TWork>
auto RunBeside(TWork work) -> std::future<decltype(work())>
{
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, std::move(work));
    }
}
