// flipvane-cli: the editor's GIF engine for batch work, without any window.

#include "tools/cli/CliCommand.h"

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
        std::fprintf(out, "  %-10s %s\n", command.Name, command.Summary);
    }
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
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    const std::string name = argv[1];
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
            return RunGuarded(command, std::vector<std::string>(argv + 2, argv + argc));
        }
    }
    if (!name.empty() && name[0] == '-') {
        std::fprintf(stderr, "flipvane-cli: unknown option '%s'\n", name.c_str());
    } else {
        std::fprintf(stderr, "flipvane-cli: unknown command '%s'\n", name.c_str());
    }
    PrintUsage(stderr);
    return 2;
}
