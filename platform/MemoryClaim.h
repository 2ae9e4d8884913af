#pragma once

#include <cstdint>
#include <string>

// Bytes a buffer holds, counted against the memory budget for as long as the claim lives. A
// command holds many buffers at once (a loaded file, its frames, screens, decoded pictures), and
// the budget covers them together: each claims its bytes before it allocates them, and a claim
// the budget cannot take fails with EOutOfMemory naming the work, leaving nothing claimed.
//
// A copy claims the same bytes again, as the copy of a buffer holds as much again; a move hands
// the claim over.
class MemoryClaim {
public:
    MemoryClaim() = default;
    // what names the work in a refusal: "<what> needs 256 MiB of memory, more than ...".
    MemoryClaim(uint64_t bytes, std::string what);
    ~MemoryClaim();
    MemoryClaim(const MemoryClaim& other);
    MemoryClaim(MemoryClaim&& other) noexcept;
    MemoryClaim& operator=(const MemoryClaim& other);
    MemoryClaim& operator=(MemoryClaim&& other) noexcept;

    uint64_t Bytes() const { return bytes_; }
    // Claims bytes in place of what is claimed now; growing asks the budget for the difference
    // and leaves the claim as it was when refused.
    void Resize(uint64_t bytes);
    void Grow(uint64_t bytes);

private:
    uint64_t bytes_ = 0;
    std::string what_;
};
