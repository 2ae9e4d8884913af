/*
 * Builds the subcommand table once, on the first call, in the order --help lists them; later calls
 * return the same vector.
 */
#include "tools/cli/CliCommand.h"

const std::vector<CliCommand>& CliCommands()
{
    // Add new subcommands here.
    static const std::vector<CliCommand> commands = {
        InfoCommand(),
        ResaveCommand(),
        MakeCommand(),
        OptimizeCommand(),
        ExportCommand(),
        ExportAviCommand(),
        FramesCommand(),
        EditCommand(),
        RecordCommand(),
    };
    return commands;
}
