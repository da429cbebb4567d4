#include "engine/pending_looks.h"

#include <limits>

#include "engine/hit_processing.h"

namespace vantrelo {

namespace {

// Looks that go on at once, each keeping up to 64 KiB of its first piece; one more goes on
// to its end when it starts. And hits that wait: past this, a line's looks end at once.
constexpr std::size_t kMostLooks = 16;
constexpr std::size_t kMostWaiting = 4096;
constexpr std::uint64_t kToTheEnd = std::numeric_limits<std::uint64_t>::max();

}  // namespace

bool PendingLooks::Waiting(const KindScan& kind) const {
    const auto line = lines_.find(kind.pattern.extension);
    return line != lines_.end() && !line->second.empty();
}

std::uint64_t PendingLooks::DoneBefore(std::uint64_t offset) const {
    for (const auto& [extension, line] : lines_) {
        if (!line.empty() && line.front().offset < offset) offset = line.front().offset;
    }
    return offset;
}

void PendingLooks::Wait(WaitingHit hit, bool atHead) {
    if (hit.look != nullptr && ++looking_ > kMostLooks) LookOn(hit, kToTheEnd);
    Line& line = lines_[hit.kind->pattern.extension];
    if (atHead) {
        line.push_front(std::move(hit));
    } else {
        line.push_back(std::move(hit));
    }
    if (++waiting_ > kMostWaiting) {
        for (WaitingHit& waiting : line) LookOn(waiting, kToTheEnd);
    }
}

void PendingLooks::LookOn(WaitingHit& hit, std::uint64_t until) {
    if (hit.look == nullptr || hit.lookOver) return;
    // Through its kind's context: the window the scan is at, and those held past it.
    HitContext context = hit.kind->hit;
    context.hitOffset = hit.offset;
    context.hitIndex = hit.hitIndex;
    WalkReader reader(context);
    const std::uint64_t distance = until > hit.offset ? until - hit.offset : 0;
    if (GoOnLooking(*hit.look, reader, distance)) {
        hit.lookOver = true;
        --looking_;
    }
}

int PendingLooks::GoOn(Host& dialog, SearchContext& context, Line& line, std::uint64_t until) {
    while (!line.empty()) {
        WaitingHit& head = line.front();
        LookOn(head, until);
        if (head.look != nullptr && !head.lookOver) return 0;
        if (head.walk != nullptr) {
            // At the end of the read, or with too many waiting, its walk is waited for.
            if (!head.walk->Done() && until != kToTheEnd && waiting_ <= kMostWaiting) return 0;
            head.sizing = TakeLongWalk(dialog, *head.walk, context);
            head.sized = true;
            head.walk.reset();
        }
        WaitingHit hit = std::move(head);
        line.pop_front();
        --waiting_;
        KindScan& kind = *hit.kind;
        int result = 0;
        if (hit.look != nullptr) {
            // Its walk again, the look answered.
            const JoinFound answer = hit.look->look.Found(*hit.look->proof);
            LookOptions options;
            options.answer = &answer;
            HitContext walk = kind.hit;
            walk.hitOffset = hit.offset;
            walk.hitIndex = hit.hitIndex;
            const HitSizing sizing = SizeHit(walk, kind.walker, &options);
            result = ProcessHitAt(dialog, kind, hit.offset, hit.hitIndex, &sizing, context, nullptr,
                                  true);
        } else {
            result = ProcessHitAt(dialog, kind, hit.offset, hit.hitIndex,
                                  hit.sized ? &hit.sizing : nullptr, context, nullptr, true);
        }
        if (result != 0) return result;
    }
    return 0;
}

int PendingLooks::Advance(Host& dialog, SearchContext& context, std::uint64_t until) {
    for (auto& [extension, line] : lines_) {
        for (WaitingHit& hit : line) LookOn(hit, until);
    }
    for (auto& [extension, line] : lines_) {
        if (GoOn(dialog, context, line, until) != 0) return 1;
    }
    return 0;
}

int PendingLooks::Finish(Host& dialog, SearchContext& context) {
    if (dialog.StopRequested() != 0) {
        for (auto& [extension, line] : lines_) {
            for (WaitingHit& hit : line) {
                HitSizing sizing = hit.sizing;
                if (!hit.sized && hit.kind->walker != nullptr) sizing.rule = SizeRule::Structure;
                TellStopped(*hit.kind, hit.offset, sizing, context);
            }
            line.clear();
        }
        looking_ = waiting_ = 0;
        return 0;
    }
    return Advance(dialog, context, kToTheEnd);
}

}  // namespace vantrelo
