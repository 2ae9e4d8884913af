#include "tools/cli/MemoryLimitOption.h"

#include "platform/MemoryBudget.h"

#include <cstdint>
#include <optional>

namespace {

const std::string OptionName = "--memory-limit";
// More than any machine has; keeps the product in bytes far from overflowing.
constexpr uint64_t kLargestMegabytes = uint64_t{1} << 30;

std::optional<uint64_t> ParseMegabytes(const std::string& text)
{
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const uint64_t value = std::stoull(text);
    if (value == 0 || value > kLargestMegabytes) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

bool TakeMemoryLimitOption(std::vector<std::string>& words, std::string& error)
{
    std::vector<std::string> kept;
    std::optional<uint64_t> megabytes;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--") {
            kept.insert(kept.end(), words.begin() + static_cast<long>(i), words.end());
            break;
        }
        std::string value;
        if (word == OptionName) {
            if (i + 1 >= words.size()) {
                error = OptionName + " needs a number of megabytes";
                return false;
            }
            value = words[++i];
        } else if (word.compare(0, OptionName.size() + 1, OptionName + "=") == 0) {
            value = word.substr(OptionName.size() + 1);
        } else {
            kept.push_back(word);
            continue;
        }
        megabytes = ParseMegabytes(value);
        if (!megabytes) {
            error = OptionName + " needs a number of megabytes from 1 to " + std::to_string(kLargestMegabytes) +
                    ", not '" + value + "'";
            return false;
        }
    }
    if (megabytes) {
        MemoryBudget::SetMegabytes(*megabytes);
    }
    words = std::move(kept);
    return true;
}
