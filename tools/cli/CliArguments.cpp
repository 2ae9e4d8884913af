#include "tools/cli/CliArguments.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

CliArguments CliArguments::Parse(const std::vector<std::string>& args)
{
    CliArguments result;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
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
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int value = std::atoi(text.c_str());
    if (value < low || value > high) {
        return std::nullopt;
    }
    return value;
}
