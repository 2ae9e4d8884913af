/*
 * Tests the process-wide memory budget. It has a limit, which defaults to a value derived from
 * physical memory or can be set in megabytes. Require throws EOutOfMemory with a readable message
 * when a size passes the limit. MemoryClaim objects add their bytes to a shared held count for as
 * long as they live. ScopedMemoryBudget sets the limit for one test and puts it back afterwards,
 * so settings do not leak between tests. Sizes in messages are written by SizeText in binary
 * units.
 */
#include "platform/Exceptions.h"
#include "platform/MemoryBudget.h"
#include "platform/MemoryClaim.h"
#include "tests/support/ScopedMemoryBudget.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(MemoryBudget, DefaultIsHalfThePhysicalMemoryUpToFourGigabytes)
{
    const uint64_t physical = MemoryBudget::PhysicalBytes();
    ASSERT_GT(physical, 0u);
    // uint64_t{4} << 30 is 4 GiB. For example, 16 GiB of physical memory gives 4 GiB, and 6 GiB
    // gives 3 GiB.
    EXPECT_EQ(MemoryBudget::DefaultBytes(), std::min(physical / 2, uint64_t{4} << 30));
}

TEST(MemoryBudget, SetInMegabytesAndBackToTheDefault)
{
    // Zero selects the default, as the following check shows.
    const ScopedMemoryBudget restore(0);
    EXPECT_EQ(MemoryBudget::Bytes(), MemoryBudget::DefaultBytes());
    MemoryBudget::SetMegabytes(3);
    EXPECT_EQ(MemoryBudget::Bytes(), uint64_t{3} << 20);
    MemoryBudget::SetMegabytes(0);
    EXPECT_EQ(MemoryBudget::Bytes(), MemoryBudget::DefaultBytes());
    // Multiplying the largest count by 2^20 would wrap around. Instead, the budget stays at the
    // largest uint64_t.
    MemoryBudget::SetMegabytes(~uint64_t{0});
    EXPECT_EQ(MemoryBudget::Bytes(), ~uint64_t{0}) << "saturates instead of wrapping to a tiny budget";
}

TEST(MemoryBudget, RequireRefusesOnlyWhatPassesTheBudget)
{
    const ScopedMemoryBudget budget(uint64_t{4} << 30);
    // A request exactly at the limit passes; only more than the limit is refused.
    EXPECT_NO_THROW(MemoryBudget::Require(uint64_t{4} << 30, "Anything"));
    try {
        MemoryBudget::Require(uint64_t{17} << 30, "The screen");
        FAIL() << "no refusal";
    } catch (const EOutOfMemory& e) {
        EXPECT_EQ(e.Message(), "The screen needs 17.0 GiB of memory, more than the limit of 4.0 GiB");
    }
}

// Buffers held together share the budget: a claim counts until it goes, copies count again, and a
// refused claim or growth leaves the count as it was.
TEST(MemoryBudget, ClaimsShareTheBudgetWhileTheyLive)
{
    constexpr uint64_t MiB = uint64_t{1} << 20;
    // With a 10 MiB limit: screen holds 4, the copy makes 8, and a third copy would make 12, so it
    // is refused. Require 3 and Grow 3 would both reach 11, so both are refused. Resize to 1 MiB
    // leaves 5 held, so Require 5 reaches exactly 10 and passes.
    const ScopedMemoryBudget budget(10 * MiB);
    const uint64_t before = MemoryBudget::HeldBytes();
    {
        MemoryClaim screen(4 * MiB, "A screen");
        EXPECT_EQ(MemoryBudget::HeldBytes(), before + 4 * MiB);
        // Copying a claim claims its bytes again rather than sharing them.
        const MemoryClaim copy = screen;
        EXPECT_EQ(MemoryBudget::HeldBytes(), before + 8 * MiB);
        try {
            MemoryClaim third = copy;
            FAIL() << "a third copy fitted";
        } catch (const EOutOfMemory& e) {
            EXPECT_EQ(e.Message(), "A screen needs 4.0 MiB of memory beside the 8.0 MiB in use, more than the limit of 10 MiB");
        }
        EXPECT_THROW(MemoryBudget::Require(3 * MiB, "More"), EOutOfMemory);
        EXPECT_THROW(screen.Grow(3 * MiB), EOutOfMemory);
        EXPECT_EQ(screen.Bytes(), 4 * MiB) << "a refused growth keeps the claim";
        screen.Resize(MiB);
        EXPECT_NO_THROW(MemoryBudget::Require(5 * MiB, "More"));
        // A move hands the bytes over, so the held count stays at 1 + 4 MiB.
        const MemoryClaim moved = std::move(screen);
        EXPECT_EQ(MemoryBudget::HeldBytes(), before + 5 * MiB);
    }
    // Leaving the scope releases every claim made inside it.
    EXPECT_EQ(MemoryBudget::HeldBytes(), before);
}

struct SizeCase {
    uint64_t Bytes;
    const char* Text;
};

class SizeTexts : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeTexts, ReadAsPeopleWriteThem)
{
    // Counts under 1024 stay in bytes. 1536 is 1.5 KiB, and 300 << 20 is written as a whole 300
    // MiB.
    EXPECT_EQ(MemoryBudget::SizeText(GetParam().Bytes), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(MemoryBudget, SizeTexts,
                         ::testing::Values(SizeCase{7, "7 bytes"}, SizeCase{1536, "1.5 KiB"},
                                           SizeCase{uint64_t{300} << 20, "300 MiB"},
                                           SizeCase{(uint64_t{3} << 30) / 2, "1.5 GiB"}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return std::to_string(info.param.Bytes); });

}  // namespace
