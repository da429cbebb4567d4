// vantrelo-cli with unreadable source ranges, for the tests: VANTRELO_TEST_READ_FAULTS holds
// "offset+length" ranges separated by commas, and every read of them fails as a bad sector.
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "core/file_services.h"

int main(int argc, char** argv) {
    std::vector<vantrelo::ByteRange> ranges;
    const char* text = std::getenv("VANTRELO_TEST_READ_FAULTS");
    std::string list = text != nullptr ? text : "";
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        std::string range = list.substr(start, end - start);
        std::size_t plus = range.find('+');
        if (plus != std::string::npos) {
            ranges.push_back(
                {std::stoull(range.substr(0, plus)), std::stoull(range.substr(plus + 1))});
        }
        start = end + 1;
    }
    vantrelo::SetReadFaultsForTesting(ranges);
    return vantrelo::RunCommandLine(argc, argv);
}
