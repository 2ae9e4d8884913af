#pragma once

#include <cstdint>
#include <string>

// How much memory the work on one animation may take: the frames a file load allocates, the
// screen that composing draws on, the frames a video import makes. A few bytes of a file can
// declare gigabytes (a GIF's screen or frame size, a video's frame rate), so each of these
// works out its need before it allocates and refuses with EOutOfMemory above the budget instead
// of letting the machine run out of memory.
//
// One budget for the whole program: the editor sets it from its settings, flipvane-cli from
// --memory-limit, and everything else uses the default.
class MemoryBudget {
public:
    static constexpr uint64_t kMegabyte = uint64_t{1} << 20;
    static constexpr uint64_t kGigabyte = uint64_t{1} << 30;
    // The default never asks for more than this, however large the machine.
    static constexpr uint64_t kLargestDefault = 4 * kGigabyte;
    // The default on a system that does not say how much memory it has.
    static constexpr uint64_t kFallbackDefault = 2 * kGigabyte;

    // The machine's physical memory in bytes; 0 when the system does not say.
    static uint64_t PhysicalBytes();
    // Half of the physical memory, at most kLargestDefault.
    static uint64_t DefaultBytes();

    // The budget in force.
    static uint64_t Bytes();
    // Replaces the budget; 0 returns to the default.
    static void SetBytes(uint64_t bytes);
    static void SetMegabytes(uint64_t megabytes);

    // Bytes held now by the buffers that claimed them (MemoryClaim).
    static uint64_t HeldBytes();

    // Fails with EOutOfMemory when bytes, with what is held already, are more than the budget.
    // what names the work in the message: "<what> needs 16.0 GiB of memory, more than the limit
    // of 4.0 GiB" ("... of memory beside the 1.5 GiB in use, ..." when buffers hold some).
    static void Require(uint64_t bytes, const std::string& what);
    // Require, and the bytes then count as held until Release gives them back: the ledger that
    // MemoryClaim keeps.
    static void Hold(uint64_t bytes, const std::string& what);
    static void Release(uint64_t bytes);
    // A size as people read it: "512 bytes", "1.5 KiB", "300 MiB", "16.0 GiB".
    static std::string SizeText(uint64_t bytes);
};
