#include "platform/MemoryBudget.h"

#include "platform/Exceptions.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <limits>

namespace {

// 0 stands for the default, which is worked out when first asked for. Painter threads read the
// budget while the main thread may set it.
std::atomic<uint64_t> chosenBytes{0};
// What the claimed buffers hold together; threads claim and release side by side.
std::atomic<uint64_t> heldBytes{0};

// Multiplies without overflow, saturating at the largest value.
uint64_t SaturatingProduct(uint64_t a, uint64_t b)
{
    if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a) {
        return std::numeric_limits<uint64_t>::max();
    }
    return a * b;
}

}  // namespace

uint64_t MemoryBudget::PhysicalBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return 0;
    }
    return SaturatingProduct(static_cast<uint64_t>(pages), static_cast<uint64_t>(pageSize));
}

uint64_t MemoryBudget::DefaultBytes()
{
    static const uint64_t computed = [] {
        const uint64_t physical = PhysicalBytes();
        return physical == 0 ? kFallbackDefault : std::min(physical / 2, kLargestDefault);
    }();
    return computed;
}

uint64_t MemoryBudget::Bytes()
{
    const uint64_t chosen = chosenBytes.load(std::memory_order_relaxed);
    return chosen != 0 ? chosen : DefaultBytes();
}

void MemoryBudget::SetBytes(uint64_t bytes)
{
    chosenBytes.store(bytes, std::memory_order_relaxed);
}

void MemoryBudget::SetMegabytes(uint64_t megabytes)
{
    SetBytes(SaturatingProduct(megabytes, kMegabyte));
}

uint64_t MemoryBudget::HeldBytes()
{
    return heldBytes.load(std::memory_order_relaxed);
}

namespace {

[[noreturn]] void RefuseMemory(uint64_t bytes, uint64_t held, uint64_t budget, const std::string& what)
{
    // Beside what is in use a need under the limit can still be too much: the message says why.
    const std::string beside = held > 0 && bytes <= budget ? " beside the " + MemoryBudget::SizeText(held) + " in use" : "";
    throw EOutOfMemory(what + " needs " + MemoryBudget::SizeText(bytes) + " of memory" + beside +
                       ", more than the limit of " + MemoryBudget::SizeText(budget));
}

}  // namespace

void MemoryBudget::Require(uint64_t bytes, const std::string& what)
{
    const uint64_t budget = Bytes();
    const uint64_t held = HeldBytes();
    if (bytes > budget || held > budget - bytes) {
        RefuseMemory(bytes, held, budget, what);
    }
}

void MemoryBudget::Hold(uint64_t bytes, const std::string& what)
{
    const uint64_t budget = Bytes();
    uint64_t held = heldBytes.load(std::memory_order_relaxed);
    do {
        if (bytes > budget || held > budget - bytes) {
            RefuseMemory(bytes, held, budget, what);
        }
    } while (!heldBytes.compare_exchange_weak(held, held + bytes, std::memory_order_relaxed));
}

void MemoryBudget::Release(uint64_t bytes)
{
    heldBytes.fetch_sub(bytes, std::memory_order_relaxed);
}

std::string MemoryBudget::SizeText(uint64_t bytes)
{
    // Gigabytes always with a tenth, smaller units with a tenth only below 10, so that sizes
    // compared in one message never read the same when they differ.
    static const struct {
        uint64_t Size;
        const char* Name;
    } units[] = {{kGigabyte, "GiB"}, {kMegabyte, "MiB"}, {1024, "KiB"}};
    char text[48];
    for (const auto& unit : units) {
        if (bytes >= unit.Size) {
            const double value = static_cast<double>(bytes) / static_cast<double>(unit.Size);
            if (unit.Size == kGigabyte || value < 10) {
                std::snprintf(text, sizeof text, "%.1f %s", value, unit.Name);
            } else {
                std::snprintf(text, sizeof text, "%llu %s", static_cast<unsigned long long>(bytes / unit.Size), unit.Name);
            }
            return text;
        }
    }
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    return text;
}
