// vantrelo-cli: the search from the command line, for scripts.
#include "cli/command_line.h"

int main(int argc, char** argv) {
    return vantrelo::RunCommandLine(argc, argv);
}
