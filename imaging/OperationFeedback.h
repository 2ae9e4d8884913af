#pragma once

#include <functional>
#include <string>

// What a long whole-animation operation tells its caller while it runs. Progress receives the
// share done so far (0 to 100) now and then; when it answers false the operation stops by
// throwing EAbort, and the animation it was given stays as it was. Warning receives each
// approximation the operation had to make. Either may be left empty.
struct OperationFeedback {
    std::function<bool(int percent)> Progress;
    std::function<void(const std::string& message)> Warning;

    // Reports done of total steps; throws EAbort when the caller cancels.
    void Report(long long done, long long total) const;
    void Warn(const std::string& message) const;
};
