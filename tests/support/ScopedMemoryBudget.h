#pragma once

#include "platform/MemoryBudget.h"

#include <cstdint>

// Sets the program's memory budget for the life of the object, then puts the one before back.
class ScopedMemoryBudget {
public:
    explicit ScopedMemoryBudget(uint64_t bytes) : saved_(MemoryBudget::Bytes()) { MemoryBudget::SetBytes(bytes); }
    ~ScopedMemoryBudget() { MemoryBudget::SetBytes(saved_); }
    ScopedMemoryBudget(const ScopedMemoryBudget&) = delete;
    ScopedMemoryBudget& operator=(const ScopedMemoryBudget&) = delete;

private:
    uint64_t saved_;
};
