#pragma once

#include <functional>
#include <string>
#include <vector>

// One subcommand of flipvane-cli. Run receives the arguments after the command name and returns
// the exit status: 0 success, 1 the work failed, 2 the command line was wrong.
struct CliCommand {
    const char* Name;
    const char* Summary;
    const char* Usage;  // full --help text
    std::function<int(const std::vector<std::string>& args)> Run;
};

// Every subcommand, in the order --help lists them.
const std::vector<CliCommand>& CliCommands();

// The subcommands; each lives in its own file.
CliCommand InfoCommand();
CliCommand ResaveCommand();
CliCommand MakeCommand();
CliCommand OptimizeCommand();
CliCommand ExportAviCommand();
CliCommand ExportCommand();
CliCommand FramesCommand();
CliCommand EditCommand();
CliCommand RecordCommand();
