/*
 * Entry point: hands the command line to RunFlipvane and returns its result.
 */
#include "editor/StartUp.h"

int main(int argc, char* argv[])
{
    return RunFlipvane(argc, argv);
}
