#pragma once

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
