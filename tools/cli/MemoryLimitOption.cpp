/*
 * Takes --memory-limit out of a command's words, whether the value is the next word or follows
 * "=", and copies every other word into a new list; at "--" the scan stops and that word and all
 * after it are copied unread. A missing or out-of-range value returns false with a message before
 * words or the budget is touched. Otherwise the last value given sets the budget.
 */
#include "tools/cli/MemoryLimitOption.h"

#include "platform/MemoryBudget.h"
#include "tools/cli/CliArguments.h"

#include <cstdint>
#include <optional>

namespace {

const std::string OptionName = "--memory-limit";
// More than any machine has (the most the command line's number parser reads, nine digits);
// keeps the product in bytes far from overflowing.
constexpr int kLargestMegabytes = 999'999'999;

}  // namespace

bool TakeMemoryLimitOption(std::vector<std::string>& words, std::string& error)
{
    std::vector<std::string> kept;
    std::optional<int> megabytes;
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
            // The separate spelling takes the next word as the value whatever it is, even "--".
            value = words[++i];
        } else if (word.compare(0, OptionName.size() + 1, OptionName + "=") == 0) {
            value = word.substr(OptionName.size() + 1);
        } else {
            kept.push_back(word);
            continue;
        }
        megabytes = ParseCliNumber(value, 1, kLargestMegabytes);
        if (!megabytes) {
            error = OptionName + " needs a number of megabytes from 1 to " + std::to_string(kLargestMegabytes) +
                    ", not '" + value + "'";
            return false;
        }
    }
    // The budget is set only after every value has parsed, so a failing command line leaves it
    // unchanged.
    if (megabytes) {
        MemoryBudget::SetMegabytes(static_cast<uint64_t>(*megabytes));
    }
    words = std::move(kept);
    return true;
}
