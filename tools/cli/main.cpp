// flipvane-cli: the editor's GIF engine for batch work, without any window.

#include "tools/cli/CliCommand.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void PrintUsage(std::FILE* out)
{
    std::fputs("Usage: flipvane-cli COMMAND [OPTIONS] ARGUMENTS...\n\nCommands:\n", out);
    for (const CliCommand& command : CliCommands()) {
        std::fprintf(out, "  %-10s %s\n", command.Name, command.Summary);
    }
    std::fputs("\nRun 'flipvane-cli COMMAND --help' for the details of a command.\n", out);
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
    for (const CliCommand& command : CliCommands()) {
        if (name == command.Name) {
            return command.Run(std::vector<std::string>(argv + 2, argv + argc));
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
