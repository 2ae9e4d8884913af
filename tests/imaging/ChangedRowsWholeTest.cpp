// Rows of a frame's rectangle of changes stored whole, every one that holds a change or only where
// that makes fewer runs than its holes.

#include "imaging/ChangedRowsWhole.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Pixels as digits; 'T' is the transparent index, '?' a pixel with no colour to show.
constexpr uint8_t kTransparent = 9;
constexpr int kUnknown = 8;

std::vector<uint8_t> Pixels(const std::string& text)
{
    std::vector<uint8_t> pixels;
    for (const char c : text) {
        pixels.push_back(c == 'T' ? kTransparent : c == '?' ? static_cast<uint8_t>(kUnknown) : static_cast<uint8_t>(c - '0'));
    }
    return pixels;
}

TEST(RowChoosingArea, EachChangedRowGoesWholeOnlyWhereThatMakesFewerRuns)
{
    const struct {
        const char* Name;
        std::string Holes;
        std::string Shown;
        bool Changed;
        std::string Expected;
    } cases[] = {
        // Text erased from a line of background: the row is one run drawn whole.
        {"erased text on background", "TTT000TTT", "000000000", true, "000000000"},
        // Text that stays around a change: holes make three runs, the text nine.
        {"busy text around a change", "TTTT4TTTT", "123243121", true, "TTTT4TTTT"},
        {"as many runs either way", "TT44", "1144", true, "TT44"},
        {"a row without a change", "TTTTTTTTT", "000000000", false, "TTTTTTTTT"},
        // Where nothing is known to show, the hole stays.
        {"no colour to show", "TTT000TTT", "00000000?", true, "00000000T"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The row twice: once as the case has it, once under a row without a change.
        const std::vector<uint8_t> holes = Pixels(c.Holes + c.Holes);
        const std::vector<uint8_t> shown = Pixels(c.Shown + c.Shown);
        const std::vector<uint8_t> chosen = RowChoosingArea(holes, shown, {false, c.Changed}, c.Holes.size(), kUnknown);
        EXPECT_EQ(chosen, Pixels(c.Holes + c.Expected));
    }
}

TEST(RowKeepingArea, EveryChangedRowGoesWhole)
{
    // Busy text around a change, which choosing by runs leaves with its holes; where nothing is
    // known to show, the hole stays.
    const std::vector<uint8_t> holes = Pixels("TTTT4TTTT" "TTTTTTTTT" "TTT000TTT");
    const std::vector<uint8_t> shown = Pixels("123243121" "000000000" "00000000?");
    EXPECT_EQ(RowKeepingArea(holes, shown, {true, false, true}, 9, kUnknown),
              Pixels("123243121" "TTTTTTTTT" "00000000T"));
}

}  // namespace
