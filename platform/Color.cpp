/*
 * Resolves TColor values to RGB. Plain colours are masked, and system colours are taken from the
 * running Qt application's palette where a role is mapped, otherwise from a fixed classic table.
 */
#include "platform/Color.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

// The classic desktop colours, used when there is no running GUI to ask (tests, the command line).
constexpr TColor kClassicSystemColors[] = {
    0xC8D0D4, 0xA56E3A, 0x6A240A, 0x808080, 0xC8D0D4, 0xFFFFFF, 0x000000, 0x000000,
    0x000000, 0xFFFFFF, 0xC8D0D4, 0xC8D0D4, 0x808080, 0x6A240A, 0xFFFFFF, 0xC8D0D4,
    0x808080, 0x808080, 0x000000, 0xC8D0D4, 0xFFFFFF,
};

TColor FromQColor(const QColor& c) { return RGBColor(c.red(), c.green(), c.blue()); }

// Only the indices listed below are mapped; any other index, or no application instance, returns
// false so the caller falls back to the table.
bool ThemeColor(int index, TColor& out)
{
    if (QGuiApplication::instance() == nullptr) {
        return false;
    }
    const QPalette palette = QGuiApplication::palette();
    switch (index) {
    case 2: out = FromQColor(palette.color(QPalette::Active, QPalette::Highlight)); return true;
    case 3: out = FromQColor(palette.color(QPalette::Inactive, QPalette::Mid)); return true;
    case 5: out = FromQColor(palette.color(QPalette::Base)); return true;
    case 8: out = FromQColor(palette.color(QPalette::Text)); return true;
    case 9: out = FromQColor(palette.color(QPalette::Active, QPalette::HighlightedText)); return true;
    case 13: out = FromQColor(palette.color(QPalette::Highlight)); return true;
    case 14: out = FromQColor(palette.color(QPalette::HighlightedText)); return true;
    case 15: out = FromQColor(palette.color(QPalette::Button)); return true;
    case 16: out = FromQColor(palette.color(QPalette::Dark)); return true;
    case 17: out = FromQColor(palette.color(QPalette::Disabled, QPalette::Text)); return true;
    case 18: out = FromQColor(palette.color(QPalette::ButtonText)); return true;
    case 19: out = FromQColor(palette.color(QPalette::Inactive, QPalette::Text)); return true;
    case 20: out = FromQColor(palette.color(QPalette::Light)); return true;
    default: return false;
    }
}

} // namespace

TColor ColorToRGB(TColor color)
{
    // Non-negative values have bit 31 clear; the mask drops the top byte, so clNone, 0x1FFFFFFF,
    // becomes 0xFFFFFF.
    if (color >= 0) {
        return color & 0xFFFFFF;
    }
    // For a system colour, the low byte is the index, for example clHighlight, 0x8000000D, gives
    // 13.
    const int index = color & 0xFF;
    TColor themed = 0;
    if (ThemeColor(index, themed)) {
        return themed;
    }
    constexpr int count = sizeof(kClassicSystemColors) / sizeof(kClassicSystemColors[0]);
    // Indices past the table's 21 entries resolve to black.
    return index < count ? kClassicSystemColors[index] : clBlack;
}
