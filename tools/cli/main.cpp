// flipvane-cli: the editor's GIF engine for batch work, without any window.

#include "tools/cli/CliCommand.h"
#include "tools/cli/MemoryLimitOption.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

void PrintUsage(std::FILE* out)
{
    std::fputs("Usage: flipvane-cli COMMAND [OPTIONS] ARGUMENTS...\n\nCommands:\n", out);
    for (const CliCommand& command : CliCommands()) {
        // Names are padded to ten columns so the summaries line up.
        std::fprintf(out, "  %-10s %s\n", command.Name, command.Summary);
    }
    std::fputs("\nOptions for every command:\n", out);
    std::fputs(MemoryLimitUsage, out);
    std::fputs("\nRun 'flipvane-cli COMMAND --help' for the details of a command, 'flipvane-cli --version'\n"
               "for the version. Where a command reads or writes a file, - stands for standard input or\n"
               "standard output.\n",
               out);
}

// A command reports its own failures; whatever still escapes it ends the run with a message and
// exit status 1 instead of an abort.
int RunGuarded(const CliCommand& command, const std::vector<std::string>& args)
{
    try {
        return command.Run(args);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "flipvane-cli %s: Out of memory\n", command.Name);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "flipvane-cli %s: %s\n", command.Name, e.what());
    }
    return 1;
}

}  // namespace

int main(int argc, char* argv[])
{
    // argv[0], the program name, is skipped.
    std::vector<std::string> words(argv + 1, argv + argc);
    std::string optionError;
    // Runs before the command name is read; a bad option exits with status 2, the status used here
    // for every usage error.
    if (!TakeMemoryLimitOption(words, optionError)) {
        std::fprintf(stderr, "flipvane-cli: %s\n", optionError.c_str());
        return 2;
    }
    if (words.empty()) {
        // With no command, usage goes to standard error with status 2, unlike asked-for help,
        // which goes to standard output with status 0.
        PrintUsage(stderr);
        return 2;
    }
    const std::string name = words.front();
    if (name == "--help" || name == "-h" || name == "help") {
        PrintUsage(stdout);
        return 0;
    }
    if (name == "--version") {
        std::printf("flipvane-cli %s\n", FLIPVANE_VERSION);
        return 0;
    }
    for (const CliCommand& command : CliCommands()) {
        if (name == command.Name) {
            // The command receives only the words after its name.
            return RunGuarded(command, std::vector<std::string>(words.begin() + 1, words.end()));
        }
    }
    // A leading '-' means the word is reported as an unknown option rather than an unknown
    // command.
    if (!name.empty() && name[0] == '-') {
        std::fprintf(stderr, "flipvane-cli: unknown option '%s'\n", name.c_str());
    } else {
        std::fprintf(stderr, "flipvane-cli: unknown command '%s'\n", name.c_str());
    }
    PrintUsage(stderr);
    return 2;
}
