// What the status line says while a search runs: what is searched, as the engine says it,
// the files written so far and, once the read has gone on long enough to have a rate, the
// time it has left ("Searching 12 kinds of files... 304 found, 0:42 left").
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vantrelo {

// The status line's text; no time left while it is not known.
std::string SearchStatusText(const std::string& searched, int filesFound,
                             std::optional<std::uint64_t> secondsLeft);

class SearchProgress {
  public:
    using Clock = std::chrono::steady_clock;
    // How often the status line is told again: often enough to follow, seldom enough to
    // cost nothing beside the read.
    static constexpr Clock::duration kInterval = std::chrono::milliseconds(250);
    // A rate from a shorter stretch of the read says little.
    static constexpr Clock::duration kRateAfter = std::chrono::seconds(1);

    // The engine's own status text for what it searches.
    void Searching(const std::string& searched);
    // Before each window: true when the status line is due to be told Text() again. A read
    // from 0 bytes on is a new read, whose rate starts afresh.
    bool Read(std::uint64_t bytesRead, std::uint64_t sourceBytes, int filesFound,
              Clock::time_point now);
    std::string Text() const;
    // The text at the end: what was searched and the files written, nothing left.
    std::string FinalText(int filesFound) const;

  private:
    std::string searched_;
    int filesFound_ = 0;
    std::optional<std::uint64_t> secondsLeft_;
    Clock::time_point readStarted_{};
    std::optional<Clock::time_point> lastTold_;
};

}  // namespace vantrelo
