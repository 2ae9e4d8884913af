#pragma once

// The program: builds the windows in their order, runs until the main window closes, cleans up.
// The files named on the command line are opened once the window is shown (TCommandLine).
int RunFlipvane(int argc, char** argv);
