/*
 * Reads a subcommand's arguments in two ways: Parse sorts words into options and positionals,
 * which CheckCliArguments then tests against the known options and the file count, while
 * WalkCliOptions hands each option, with its value where it takes one, to a callback as it goes.
 * Both stop taking words as options after "--". CliUsageError prints the message and gives the
 * exit status 2 that both ways return for a wrong command line. The Parse* helpers turn option
 * values into bounded numbers, times in hundredths and exact frame-rate fractions, returning
 * nullopt for anything out of form or range.
 */
#include "tools/cli/CliArguments.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

CliArguments CliArguments::Parse(const std::vector<std::string>& args)
{
    CliArguments result;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        // Only the first "--" is swallowed; any later one is kept as positional.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            result.Options.push_back(arg);
        } else {
            result.Positional.push_back(arg);
        }
    }
    return result;
}

bool CliArguments::Has(const std::string& option) const
{
    return std::find(Options.begin(), Options.end(), option) != Options.end();
}

bool CliArguments::WantsHelp() const { return Has("--help") || Has("-h"); }

int WalkCliOptions(const std::string& command, const std::vector<std::string>& args,
                   const std::vector<std::string>& valued, const std::function<int(const CliOption&)>& onOption,
                   std::vector<std::string>& positional)
{
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // The empty test comes first so word[0] is never read from an empty word; a lone "-" is
        // positional here too.
        if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
            positional.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        // Options before a --help have already gone to onOption, and an error among them returns
        // before this is reached.
        if (word == "--help" || word == "-h") {
            return -1;
        }
        CliOption option{word, {}};
        // An "=" splits any option, even one not in valued: "--level=3" gives Name "--level" and
        // Value "3".
        const size_t equals = word.find('=');
        if (equals != std::string::npos) {
            option.Name = word.substr(0, equals);
            option.Value = word.substr(equals + 1);
        } else if (std::find(valued.begin(), valued.end(), word) != valued.end()) {
            if (i + 1 >= args.size()) {
                // A valued option as the last word has nothing to take.
                return CliUsageError(command, "option " + word + " needs a value");
            }
            option.Value = args[++i];
        }
        if (const int status = onOption(option); status != 0) {
            return status;
        }
    }
    return 0;
}

int CliUsageError(const std::string& command, const std::string& message)
{
    std::fprintf(stderr, "flipvane-cli %s: %s\nTry 'flipvane-cli %s --help'.\n", command.c_str(), message.c_str(),
                 command.c_str());
    return 2;
}

bool CheckCliArguments(const std::string& command, const CliArguments& arguments,
                       const std::vector<std::string>& knownOptions, size_t positionalCount)
{
    for (const std::string& option : arguments.Options) {
        if (std::find(knownOptions.begin(), knownOptions.end(), option) == knownOptions.end()) {
            CliUsageError(command, "unknown option '" + option + "'");
            return false;
        }
    }
    // Counted exactly: too many files is as wrong as too few, and the message says "file argument"
    // or "file arguments" by the count expected.
    if (arguments.Positional.size() != positionalCount) {
        CliUsageError(command, "expected " + std::to_string(positionalCount) + " file argument" +
                                   (positionalCount == 1 ? "" : "s") + ", got " +
                                   std::to_string(arguments.Positional.size()));
        return false;
    }
    return true;
}

std::optional<int> ParseCliNumber(const std::string& text, int low, int high)
{
    // Nine digits at most keep the value below 1,000,000,000, inside int, so atoi cannot overflow;
    // signs and spaces fail the digit test.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int value = std::atoi(text.c_str());
    if (value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

std::optional<int64_t> ParseCliSeconds(const std::string& text)
{
    constexpr int kMostSecondsDecimals = 2;
    // 24 hours in hundredths: 8,640,000.
    constexpr int64_t kLongestTime = 24 * 60 * 60 * 100;
    const size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    std::string decimals = point == std::string::npos ? std::string() : text.substr(point + 1);
    // "1." (no decimals after the point), ".5" (no whole part), three decimals, a second point and
    // any sign are all refused.
    if (whole.empty() || whole.size() > 9 || decimals.size() > kMostSecondsDecimals ||
        (point != std::string::npos && decimals.empty()) || (whole + decimals).find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    // Pads the decimals to hundredths: "1.5" gives 1 * 100 + 50 = 150, "0.04" gives 0 + 4 = 4.
    decimals.resize(kMostSecondsDecimals, '0');
    const int64_t hundredths = std::stoll(whole) * 100 + std::stoll(decimals);
    if (hundredths > kLongestTime) {
        return std::nullopt;
    }
    return hundredths;
}

namespace {

// Nine digits keep each number below 10^9, well inside uint64_t for stoull.
constexpr size_t kLongestRateDigits = 9;
constexpr size_t kMostRateDecimals = 6;

// A run of decimal digits, at most kLongestRateDigits of them.
std::optional<uint64_t> ParseDigits(const std::string& text)
{
    if (text.empty() || text.size() > kLongestRateDigits || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::stoull(text);
}

} // namespace

std::optional<CliFrameRate> ParseCliFrameRate(const std::string& text, double lowest, double highest)
{
    CliFrameRate rate;
    const size_t slash = text.find('/');
    const size_t point = text.find('.');
    if (slash != std::string::npos) {
        const std::optional<uint64_t> pictures = ParseDigits(text.substr(0, slash));
        const std::optional<uint64_t> seconds = ParseDigits(text.substr(slash + 1));
        // A zero denominator is refused; a zero numerator goes on to the range test.
        if (!pictures || !seconds || *seconds == 0) {
            return std::nullopt;
        }
        rate = CliFrameRate{*pictures, *seconds};
    } else if (point != std::string::npos) {
        const std::string decimals = text.substr(point + 1);
        // The point is dropped to make a fraction: "29.97" gives 2997 over 100. Digits on both
        // sides count together against the nine-digit limit, and ".5" passes as 5 over 10.
        const std::optional<uint64_t> whole = ParseDigits(text.substr(0, point) + decimals);
        if (!whole || decimals.empty() || decimals.size() > kMostRateDecimals) {
            return std::nullopt;
        }
        // seconds becomes 10 to the number of decimals, at most 10^6.
        uint64_t seconds = 1;
        for (size_t i = 0; i < decimals.size(); ++i) {
            seconds *= 10;
        }
        rate = CliFrameRate{*whole, seconds};
    } else {
        const std::optional<uint64_t> pictures = ParseDigits(text);
        if (!pictures) {
            return std::nullopt;
        }
        rate = CliFrameRate{*pictures, 1};
    }
    // The range test works in double, but the fraction returned stays exact, e.g. 30000/1001 for
    // about 29.97.
    const double perSecond = static_cast<double>(rate.Pictures) / static_cast<double>(rate.Seconds);
    if (perSecond < lowest || perSecond > highest) {
        return std::nullopt;
    }
    return rate;
}
