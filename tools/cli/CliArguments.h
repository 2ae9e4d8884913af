#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The command line of one subcommand split into options and positional arguments. Options are
// the words starting with "-" before a "--"; everything else is positional.
struct CliArguments {
    std::vector<std::string> Options;
    std::vector<std::string> Positional;

    static CliArguments Parse(const std::vector<std::string>& args);
    bool Has(const std::string& option) const;
    // --help, or its short form -h.
    bool WantsHelp() const;
};

// One option of a command line whose options may take values: its name, and its value when it
// takes one ("--name value" or "--name=value"; empty for a flag).
struct CliOption {
    std::string Name;
    std::string Value;
};

// Walks such a command line: words before a "--" that start with "-" (but "-" alone) are options,
// the names in `valued` taking the next word as their value unless written "--name=value"; the
// rest are positional. Calls onOption for each option in order, stopping at the first that does
// not return 0. Returns -1 for --help (-h), 2 after a usage message (an option without its value,
// or what onOption returned), else 0.
int WalkCliOptions(const std::string& command, const std::vector<std::string>& args,
                   const std::vector<std::string>& valued, const std::function<int(const CliOption&)>& onOption,
                   std::vector<std::string>& positional);

// Prints "flipvane-cli COMMAND: MESSAGE" and the hint to --help on standard error; returns 2.
int CliUsageError(const std::string& command, const std::string& message);

// Checks that only the known options were given and that the positional count is as expected.
// Prints the usage error and returns false otherwise.
bool CheckCliArguments(const std::string& command, const CliArguments& arguments,
                       const std::vector<std::string>& knownOptions, size_t positionalCount);

// The number text stands for, when it is made of decimal digits only and lies from low to high.
std::optional<int> ParseCliNumber(const std::string& text, int low, int high);

// A time in seconds, whole or with at most two decimals ("12", "1.5", "0.04"), as hundredths of
// a second, from 0 to 24 hours.
std::optional<int64_t> ParseCliSeconds(const std::string& text);

// A frame rate as an exact fraction: Pictures pictures every Seconds seconds.
struct CliFrameRate {
    uint64_t Pictures = 0;
    uint64_t Seconds = 1;
};

// The rate text stands for: a whole or decimal number ("30", "29.97", at most six decimals) or
// a fraction ("30000/1001", as ffmpeg writes rates), from lowest to highest pictures a second.
std::optional<CliFrameRate> ParseCliFrameRate(const std::string& text, double lowest, double highest);
