// vantrelo-cli: the search from the command line, for scripts.
#include <string>
#include <vector>

#include "cli/cli_platform.h"
#include "cli/command_line.h"

int main(int argc, char** argv) {
    vantrelo::PrepareOutput();
    // On Windows the UTF-8 form of the wide command line, which has every character.
    std::vector<std::string> arguments = vantrelo::ProgramArguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return vantrelo::RunCommandLine(static_cast<int>(arguments.size()), pointers.data());
}
