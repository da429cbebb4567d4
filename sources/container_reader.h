// What each container's reader gives when it opens one: the logical bytes with what the
// container says of itself, or why it could not be opened.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "core/byte_source.h"
#include "sources/opened_source.h"

namespace vantrelo {

struct ContainerOpening {
    std::unique_ptr<ByteSource> bytes;
    SourceFacts facts;
    int errorNumber = 0;
    std::string reason;

    static ContainerOpening Failure(std::string why, int error = 0) {
        ContainerOpening failed;
        failed.reason = std::move(why);
        failed.errorNumber = error;
        return failed;
    }
};

}  // namespace vantrelo
