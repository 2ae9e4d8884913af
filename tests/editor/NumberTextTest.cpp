/*
 * Checks StrToIntDef against a table of texts, each run as its own parameterized test named after
 * its case, with -99 as the fallback. Leading blanks and a sign are accepted. Trailing blanks,
 * decimals, a lone sign and values outside the 32-bit int range give the fallback.
 */
#include "platform/ui/NumberText.h"

#include <gtest/gtest.h>

namespace {

struct NumberCase {
    const char* name;
    const char* text;
    int expected;  // with fallback -99
};

// Printing only the name makes gtest show the case name, not the raw bytes of the struct, when a
// case fails.
std::ostream& operator<<(std::ostream& out, const NumberCase& c) { return out << c.name; }

class StrToIntDefTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(StrToIntDefTest, ParsesOrFallsBack)
{
    EXPECT_EQ(GetParam().expected, StrToIntDef(QString::fromUtf8(GetParam().text), -99));
}

// The last argument names each instance after its name field, so every name must be unique and
// hold only letters, digits or underscores. The smallest value is written as -2147483647 - 1
// because the literal 2147483648 does not fit an int.
INSTANTIATE_TEST_SUITE_P(Texts, StrToIntDefTest,
                         ::testing::Values(NumberCase{"Plain", "42", 42}, NumberCase{"Negative", "-5", -5},
                                           NumberCase{"Plus", "+7", 7}, NumberCase{"LeadingBlanks", "  12", 12},
                                           NumberCase{"TrailingBlank", "12 ", -99}, NumberCase{"Empty", "", -99},
                                           NumberCase{"Letters", "abc", -99}, NumberCase{"SignOnly", "-", -99},
                                           NumberCase{"Largest", "2147483647", 2147483647},
                                           NumberCase{"Smallest", "-2147483648", -2147483647 - 1},
                                           NumberCase{"TooLarge", "2147483648", -99},
                                           NumberCase{"FarTooLarge", "99999999999999999999", -99},
                                           NumberCase{"Decimal", "1.5", -99}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
