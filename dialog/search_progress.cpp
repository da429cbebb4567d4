/*
 * Builds the status line from what it keeps between calls: the engine's text, the file count and
 * an estimate of the time left. Read updates the count at each call, and the estimate once there
 * is a rate, but answers true at most once per kInterval.
 */
#include "dialog/search_progress.h"

#include "core/duration_text.h"

namespace vantrelo {

std::string SearchStatusText(const std::string& searched, int filesFound,
                             std::optional<std::uint64_t> secondsLeft) {
    std::string text = searched + " " + std::to_string(filesFound) + " found";
    if (secondsLeft) text += ", " + DurationText(*secondsLeft) + " left";
    return text;
}

void SearchProgress::Searching(const std::string& searched) {
    searched_ = searched;
}

bool SearchProgress::Read(std::uint64_t bytesRead, std::uint64_t sourceBytes, int filesFound,
                          Clock::time_point now) {
    // lastTold_ is kept, so a new read does not cut the interval short.
    if (bytesRead == 0) {
        readStarted_ = now;
        secondsLeft_.reset();
    }
    filesFound_ = filesFound;
    const Clock::duration reading = now - readStarted_;
    // The bounds also rule out a division by zero and an unsigned wrap. With 300 of 1200 bytes
    // read in 10 seconds, 900 * 10 / 300 gives 30 seconds left.
    if (reading >= kRateAfter && bytesRead > 0 && bytesRead <= sourceBytes) {
        const double seconds = std::chrono::duration<double>(reading).count();
        const double left =
            static_cast<double>(sourceBytes - bytesRead) * seconds / static_cast<double>(bytesRead);
        secondsLeft_ = static_cast<std::uint64_t>(left + 0.5);
    }
    // The first window is told at once: what is searched stands there from the start.
    if (lastTold_ && now - *lastTold_ < kInterval) return false;
    lastTold_ = now;
    return true;
}

std::string SearchProgress::Text() const {
    return SearchStatusText(searched_, filesFound_, secondsLeft_);
}

std::string SearchProgress::FinalText(int filesFound) const {
    return SearchStatusText(searched_, filesFound, std::nullopt);
}

}  // namespace vantrelo
