// The whole of vantrelo-cli, from its arguments to its exit status.
#pragma once

namespace vantrelo {

int RunCommandLine(int argc, char** argv);

}  // namespace vantrelo
