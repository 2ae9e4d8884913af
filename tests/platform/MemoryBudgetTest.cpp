#include "platform/Exceptions.h"
#include "platform/MemoryBudget.h"
#include "tests/support/ScopedMemoryBudget.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(MemoryBudget, DefaultIsHalfThePhysicalMemoryUpToFourGigabytes)
{
    const uint64_t physical = MemoryBudget::PhysicalBytes();
    ASSERT_GT(physical, 0u);
    EXPECT_EQ(MemoryBudget::DefaultBytes(), std::min(physical / 2, uint64_t{4} << 30));
}

TEST(MemoryBudget, SetInMegabytesAndBackToTheDefault)
{
    const ScopedMemoryBudget restore(0);
    EXPECT_EQ(MemoryBudget::Bytes(), MemoryBudget::DefaultBytes());
    MemoryBudget::SetMegabytes(3);
    EXPECT_EQ(MemoryBudget::Bytes(), uint64_t{3} << 20);
    MemoryBudget::SetMegabytes(0);
    EXPECT_EQ(MemoryBudget::Bytes(), MemoryBudget::DefaultBytes());
    MemoryBudget::SetMegabytes(~uint64_t{0});
    EXPECT_EQ(MemoryBudget::Bytes(), ~uint64_t{0}) << "saturates instead of wrapping to a tiny budget";
}

TEST(MemoryBudget, RequireRefusesOnlyWhatPassesTheBudget)
{
    const ScopedMemoryBudget budget(uint64_t{4} << 30);
    EXPECT_NO_THROW(MemoryBudget::Require(uint64_t{4} << 30, "Anything"));
    try {
        MemoryBudget::Require(uint64_t{17} << 30, "The screen");
        FAIL() << "no refusal";
    } catch (const EOutOfMemory& e) {
        EXPECT_EQ(e.Message(), "The screen needs 17.0 GiB of memory, more than the limit of 4.0 GiB");
    }
}

struct SizeCase {
    uint64_t Bytes;
    const char* Text;
};

class SizeTexts : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeTexts, ReadAsPeopleWriteThem)
{
    EXPECT_EQ(MemoryBudget::SizeText(GetParam().Bytes), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(MemoryBudget, SizeTexts,
                         ::testing::Values(SizeCase{7, "7 bytes"}, SizeCase{1536, "1.5 KiB"},
                                           SizeCase{uint64_t{300} << 20, "300 MiB"},
                                           SizeCase{(uint64_t{3} << 30) / 2, "1.5 GiB"}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return std::to_string(info.param.Bytes); });

}  // namespace
