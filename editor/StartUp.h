#pragma once

// The program: builds the windows in their order, runs until the main window closes, cleans up.
// No command-line argument is read.
int RunFlipvane(int argc, char** argv);
