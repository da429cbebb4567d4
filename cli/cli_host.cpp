/*
 * Shows the engine's calls on a text stream: messages as plain lines, status and progress as one
 * line redrawn in place. The setters store what they are told and decide whether a redraw is due;
 * DrawProgress composes the whole line from that stored state, and ClearProgress wipes it before a
 * message. The percent is told first and the bytes right after, so once a source size is known it
 * is the byte call that draws.
 */
#include "cli/cli_host.h"

#include "cli/terminal_text.h"

namespace vantrelo {

void CliHost::ShowMessage(const char* text, const char* /*title*/, MessageIcon /*icon*/,
                          MessageOwner /*owner*/) {
    ClearProgress();
    std::fprintf(errors_, "%s\n", TerminalSafe(text).c_str());
    std::fflush(errors_);
}

void CliHost::SetStatusText(const char* text) {
    std::string safe = TerminalSafe(text);
    if (status_ == safe) return;
    status_ = safe;
    DrawProgress();
}

void CliHost::SetProgress(int percent) {
    // Called once per window; the terminal is written only when what it shows changes.
    if (percent == percent_) return;
    percent_ = percent;
    // The read's progress, told right after, draws the line with its bytes.
    if (sourceBytes_ == 0) DrawProgress();
}

void CliHost::SetReadProgress(std::uint64_t bytesRead, std::uint64_t sourceBytes, int /*kinds*/) {
    const auto now = std::chrono::steady_clock::now();
    // A call with no bytes read marks the start of a read, so the rate and the time left are
    // counted afresh from here.
    if (bytesRead == 0) readStarted_ = now;
    bytesRead_ = bytesRead;
    sourceBytes_ = sourceBytes;
    // Once per window is far too often for a terminal: a few times a second, and at the end.
    if (percent_ != drawnPercent_ || now - lastDrawn_ >= std::chrono::milliseconds(250) ||
        bytesRead == sourceBytes) {
        DrawProgress();
    }
}

// 1536 gives "1.50 KiB", 10240 gives "10.0 KiB" and 831488 gives "812 KiB". PiB is the last unit,
// so larger counts only gain figures.
std::string ByteCountText(std::uint64_t bytes) {
    static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB"};
    auto value = static_cast<double>(bytes);
    std::size_t unit = 0;
    while (value >= 1024.0 && unit + 1 < sizeof kUnits / sizeof kUnits[0]) {
        value /= 1024.0;
        ++unit;
    }
    char text[32];
    if (unit == 0 || value >= 100.0) {
        std::snprintf(text, sizeof text, "%.0f %s", value, kUnits[unit]);
    } else {
        std::snprintf(text, sizeof text, value >= 10.0 ? "%.1f %s" : "%.2f %s", value,
                      kUnits[unit]);
    }
    return text;
}

bool CliHost::IsRowSelected(int row) {
    return row >= 0 && row < ListRowCount() && rows_[static_cast<std::size_t>(row)].selected;
}

void CliHost::InsertListRow(int row, const char* extension, FormatCategory category,
                            const char* type, const char* name) {
    CliRow entry{extension, category, type, name, false};
    // A position outside the list means its end, which keeps the insert below within the vector.
    if (row < 0 || row > ListRowCount()) row = ListRowCount();
    rows_.insert(rows_.begin() + row, entry);
}

void CliHost::EndDialog(int /*result*/) {
    dialogEnded_ = true;
}

void CliHost::DrawProgress() {
    if (!showProgress_) return;
    constexpr int kBarWidth = 30;
    int percent = percent_ < 0 ? 0 : (percent_ > 100 ? 100 : percent_);
    // Rounded down: 50 percent fills 15 of the 30 places and 99 percent fills 29, so the bar is
    // full only at 100.
    int filled = percent * kBarWidth / 100;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kBarWidth - filled), '.');
    std::string read;
    if (sourceBytes_ > 0) {
        read = "  " + ByteCountText(bytesRead_) + " of " + ByteCountText(sourceBytes_);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - readStarted_).count();
        // A rate from the first few windows says little.
        if (seconds >= 0.2 && bytesRead_ > 0) {
            const double rate = static_cast<double>(bytesRead_) / seconds;
            // 100 of 300 MiB read in 4 seconds is 25 MiB/s, which leaves 8 seconds. bytesRead_
            // must not pass sourceBytes_, as the difference is unsigned.
            const double left = static_cast<double>(sourceBytes_ - bytesRead_) / rate;
            read += ", " + ByteCountText(static_cast<std::uint64_t>(rate)) + "/s, " +
                    DurationText(static_cast<std::uint64_t>(left + 0.5)) + " left";
        }
    }
    // Goes back to the line's start and erases to its end, so that a shorter line leaves no tail
    // of the longer one before it. There is no newline, so the flush is what brings the line out.
    std::fprintf(errors_, "\r\033[K%s [%s] %3d%%%s", status_.c_str(), bar.c_str(), percent,
                 read.c_str());
    std::fflush(errors_);
    drawn_ = true;
    lastDrawn_ = std::chrono::steady_clock::now();
    // The percent as told, not the clamped one, because SetReadProgress compares it with percent_.
    drawnPercent_ = percent_;
}

void CliHost::ClearProgress() {
    // drawn_ is set only where progress is shown, so a stream without a progress line gets no
    // escape sequence from here.
    if (!drawn_) return;
    std::fprintf(errors_, "\r\033[K");
    std::fflush(errors_);
    drawn_ = false;
}

}  // namespace vantrelo
