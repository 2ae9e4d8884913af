#pragma once

#include <cstdint>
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

// Prints "flipvane-cli COMMAND: MESSAGE" and the hint to --help on standard error; returns 2.
int CliUsageError(const std::string& command, const std::string& message);

// Checks that only the known options were given and that the positional count is as expected.
// Prints the usage error and returns false otherwise.
bool CheckCliArguments(const std::string& command, const CliArguments& arguments,
                       const std::vector<std::string>& knownOptions, size_t positionalCount);

// The number text stands for, when it is made of decimal digits only and lies from low to high.
std::optional<int> ParseCliNumber(const std::string& text, int low, int high);

// A frame rate as an exact fraction: Pictures pictures every Seconds seconds.
struct CliFrameRate {
    uint64_t Pictures = 0;
    uint64_t Seconds = 1;
};

// The rate text stands for: a whole or decimal number ("30", "29.97", at most six decimals) or
// a fraction ("30000/1001", as ffmpeg writes rates), from lowest to highest pictures a second.
std::optional<CliFrameRate> ParseCliFrameRate(const std::string& text, double lowest, double highest);
