/*
 * Keeps one buffer's share of the MemoryBudget ledger: every change of size goes through Resize,
 * which asks Hold for growth and gives shrinkage back with Release, and the destructor releases
 * whatever is left. Copies claim their bytes anew, while moves take the bytes over and zero the
 * source, so the moved-from claim's destructor releases nothing.
 */
#include "platform/MemoryClaim.h"

#include "platform/MemoryBudget.h"

#include <limits>
#include <utility>

MemoryClaim::MemoryClaim(uint64_t bytes, std::string what) : what_(std::move(what))
{
    Resize(bytes);
}

MemoryClaim::~MemoryClaim()
{
    MemoryBudget::Release(bytes_);
}

MemoryClaim::MemoryClaim(const MemoryClaim& other) : what_(other.what_)
{
    // Claimed from zero, so a refusal throws before bytes_ changes and the copy never exists.
    Resize(other.bytes_);
}

MemoryClaim::MemoryClaim(MemoryClaim&& other) noexcept
    : bytes_(std::exchange(other.bytes_, 0)), what_(std::move(other.what_))
{
}

MemoryClaim& MemoryClaim::operator=(const MemoryClaim& other)
{
    if (this != &other) {
        // The buffer assigned to is replaced after its claim: the new bytes are asked for while
        // the old ones are still held, as they are.
        MemoryBudget::Hold(other.bytes_, other.what_);
        MemoryBudget::Release(bytes_);
        bytes_ = other.bytes_;
        what_ = other.what_;
    }
    return *this;
}

MemoryClaim& MemoryClaim::operator=(MemoryClaim&& other) noexcept
{
    if (this != &other) {
        MemoryBudget::Release(bytes_);
        bytes_ = std::exchange(other.bytes_, 0);
        what_ = std::move(other.what_);
    }
    return *this;
}

void MemoryClaim::Resize(uint64_t bytes)
{
    if (bytes > bytes_) {
        MemoryBudget::Hold(bytes - bytes_, what_);
    } else {
        MemoryBudget::Release(bytes_ - bytes);
    }
    bytes_ = bytes;
}

void MemoryClaim::Grow(uint64_t bytes)
{
    // A sum that would wrap is asked for as the largest value instead of a small wrapped one.
    Resize(bytes > std::numeric_limits<uint64_t>::max() - bytes_ ? std::numeric_limits<uint64_t>::max() : bytes_ + bytes);
}
