#pragma once

#include <string>
#include <vector>

// The option every command takes: --memory-limit MB (or --memory-limit=MB), the memory budget of
// loading, composing and video import in megabytes (MemoryBudget), anywhere among the words
// before a "--".
inline constexpr const char* MemoryLimitUsage =
    "  --memory-limit MB  refuse work that would need more memory than MB megabytes: loading a\n"
    "                     file, composing frames, importing a video (default: half of the\n"
    "                     physical memory, at most 4096)\n";

// Removes the option from words and sets the budget. Returns false with a message in error when
// its value is missing or not a number of megabytes from 1 up; words are then left as they were.
bool TakeMemoryLimitOption(std::vector<std::string>& words, std::string& error);
