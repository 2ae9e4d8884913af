/*
 * Turns the recorder settings into one line of words and back, and checks a region against the
 * screen. FormatRecorderSettings writes every field as keywords and values. ParseRecorderSettings
 * walks the words and, for each keyword it knows, parses the value with ParseWhole or ParseRegion,
 * writing a field only when the value passes, so anything else keeps the value already held.
 * RegionProblem stands apart from the line format and returns a message, or an empty string when
 * the region can be recorded.
 */
#include "tools/RecorderSettings.h"

#include <sstream>
#include <vector>

namespace {

// Highest value accepted for each of the four region numbers.
constexpr int kLargestCoordinate = 65535;

const char* KindWord(TCaptureTarget::TKind kind)
{
    // Region, and any value outside the three kinds, ends in "region" after the switch.
    switch (kind) {
    case TCaptureTarget::TKind::Window:
        return "window";
    case TCaptureTarget::TKind::Monitor:
        return "monitor";
    case TCaptureTarget::TKind::Region:
        break;
    }
    return "region";
}

bool ParseWhole(const std::string& text, int low, int high, int& value)
{
    // Digits only, so signs, spaces and empty text fail; six digits at most keeps stoi inside int
    // range, so "1234567" and "12a" both fail.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const int number = std::stoi(text);
    // On any failure value is left as it was.
    if (number < low || number > high) {
        return false;
    }
    value = number;
    return true;
}

bool ParseRegion(const std::string& text, TScreenRectangle& region)
{
    std::vector<int> numbers;
    std::istringstream parts(text);
    std::string part;
    // Splits "10,20,640,480" into four parts; one part that is not a whole number from 0 to 65535
    // fails the whole region.
    while (std::getline(parts, part, ',')) {
        int number = 0;
        if (!ParseWhole(part, 0, kLargestCoordinate, number)) {
            return false;
        }
        numbers.push_back(number);
    }
    // Exactly four numbers with a non-zero width and height, so "10,20,0,480" leaves the held
    // region unchanged.
    if (numbers.size() != 4 || numbers[2] == 0 || numbers[3] == 0) {
        return false;
    }
    region = {numbers[0], numbers[1], numbers[2], numbers[3]};
    return true;
}

}  // namespace

bool TRecorderSettings::operator==(const TRecorderSettings& other) const
{
    return Kind == other.Kind && Region.X == other.Region.X && Region.Y == other.Region.Y &&
           Region.Width == other.Region.Width && Region.Height == other.Region.Height && Monitor == other.Monitor &&
           Rate == other.Rate && Pointer == other.Pointer && Countdown == other.Countdown;
}

std::string FormatRecorderSettings(const TRecorderSettings& settings)
{
    const TScreenRectangle& r = settings.Region;
    std::string text = "target " + std::string(KindWord(settings.Kind)) + " region " + std::to_string(r.X) + "," +
                       std::to_string(r.Y) + "," + std::to_string(r.Width) + "," + std::to_string(r.Height) +
                       " monitor " + std::to_string(settings.Monitor) + " rate " + std::to_string(settings.Rate);
    // The pointer is written either way, so reading always sets it; countdown is written only when
    // on.
    text += settings.Pointer ? " pointer" : " no-pointer";
    if (settings.Countdown) {
        text += " countdown";
    }
    return text;
}

void ParseRecorderSettings(const std::string& text, TRecorderSettings& settings)
{
    // A file from before the recorder keeps the settings held.
    if (text.empty()) {
        return;
    }
    std::istringstream words(text);
    std::string word;
    bool countdown = false;
    // A keyword that takes a value consumes the next word, even when that value then fails its
    // check.
    while (words >> word) {
        std::string value;
        if (word == "region" && words >> value) {
            ParseRegion(value, settings.Region);
        } else if (word == "monitor" && words >> value) {
            ParseWhole(value, 0, 255, settings.Monitor);
        } else if (word == "rate" && words >> value) {
            ParseWhole(value, TRecorderSettings::MinRate, TRecorderSettings::MaxRate, settings.Rate);
        } else if (word == "target" && words >> value) {
            // A kind word matching none of the three leaves Kind unchanged.
            for (const auto kind : {TCaptureTarget::TKind::Region, TCaptureTarget::TKind::Window, TCaptureTarget::TKind::Monitor}) {
                if (value == KindWord(kind)) {
                    settings.Kind = kind;
                }
            }
        } else if (word == "pointer" || word == "no-pointer") {
            // When both words appear, the later one wins.
            settings.Pointer = word == "pointer";
        } else if (word == "countdown") {
            countdown = true;
        }
    }
    // Countdown is the one field a non-empty line always sets: without the word it turns off.
    settings.Countdown = countdown;
}

std::string RegionProblem(const TScreenRectangle& region, const TScreenRectangle& screen)
{
    if (region.Width <= 0 || region.Height <= 0) {
        return "The region needs a width and a height of at least 1 pixel";
    }
    // The right and bottom edges are summed in 64 bits, so large coordinates cannot overflow; on a
    // 1920 x 1080 screen at 0, 0, the region 1800, 0, 200 x 100 ends at 2000 and fails.
    const bool onScreen = region.X >= screen.X && region.Y >= screen.Y &&
                          int64_t(region.X) + region.Width <= int64_t(screen.X) + screen.Width &&
                          int64_t(region.Y) + region.Height <= int64_t(screen.Y) + screen.Height;
    if (!onScreen) {
        return "The region " + std::to_string(region.X) + ", " + std::to_string(region.Y) + ", " +
               std::to_string(region.Width) + " x " + std::to_string(region.Height) +
               " does not lie within the screen of " + std::to_string(screen.Width) + " x " +
               std::to_string(screen.Height) + " pixels";
    }
    return {};
}

