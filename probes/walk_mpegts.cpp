// MPEG transport streams (ts) and their 192-byte form with a 4-byte arrival time before each
// packet (m2ts: Blu-ray and AVCHD): packets one after the other, each with its sync byte 47
// in its place, to the last packet in step. The first packet is a table's (the signature
// asks for a section starting at once: 47 40 .. .. 00): when its section fits in the packet
// its CRC must hold, and the stream must have 4 packets; when it does not, 32. A packet
// whose sync byte lies in its place is taken when what it says follows from the packets
// before it (its PID seen, its continuity counter the next one, or a null packet), or when
// the packet after it is in step too; so a stray 47 of the bytes after the stream is no
// packet of it. A programme or service table that starts its counter again at 0 where the
// stream's went on is another stream's first, and ends this one. The file ends where the
// source does when that is at a packet's end; a packet cut by the end of the source gives
// the rest.
//
// Left out: 204-byte packets (with Reed-Solomon parity), streams whose first packet is no
// table's (a capture cut anywhere), and two streams back to back whose tables' counters
// happen to run on, which read as one.
#include <cstring>

#include "probes/mpeg_crc.h"
#include "probes/structure_walkers.h"

namespace vantrelo {
namespace {

constexpr std::uint8_t kSync = 0x47;
constexpr std::uint32_t kNullPid = 0x1FFF;
constexpr std::uint32_t kServicePid = 0x11;
constexpr std::uint64_t kMinPacketsChecked = 4;  // when the first table's CRC holds
constexpr std::uint64_t kMinPacketsBlind = 32;   // when it cannot be checked

struct Layout {
    std::uint64_t stride;  // bytes a packet, with its arrival time
    std::uint64_t sync;    // where its sync byte lies in it
    const char* extension;
};

constexpr Layout kTs{188, 0, "ts"};
constexpr Layout kM2ts{192, 4, "m2ts"};

enum class Table { Checked, Unchecked, Broken };

// The first packet's section: its CRC over the section when the section lies in the packet.
Table FirstTable(const std::uint8_t* packet) {
    const unsigned afc = (packet[3] >> 4) & 3;
    if ((packet[1] & 0x40) == 0 || afc != 1 || (packet[3] & 0xC0) != 0) return Table::Broken;
    const unsigned pointer = packet[4];
    const unsigned section = 5 + pointer;
    if (section + 3 > 188) return Table::Broken;
    const std::uint8_t* s = packet + section;
    if (s[0] == 0xFF) return Table::Broken;  // stuffing, no table
    const unsigned length = (static_cast<unsigned>(s[1] & 0x0F) << 8) | s[2];
    if ((s[1] & 0x80) == 0) return Table::Unchecked;  // a table without a CRC
    if (length < 9 || length > 1021) return Table::Broken;
    if (section + 3 + length > 188) return Table::Unchecked;
    return MpegCrc32(s, 3 + length) == 0 ? Table::Checked : Table::Broken;
}

bool StartsTable(const std::uint8_t* h) {
    return (h[1] & 0x40) != 0 && (h[3] & 0x30) == 0x10;
}

// Whether the packet with header h is a table's first whose counter starts again at 0 where
// its PID's went on.
bool StartsAnew(const std::uint8_t* h, const std::uint8_t* counters) {
    const std::uint32_t pid = (static_cast<std::uint32_t>(h[1] & 0x1F) << 8) | h[2];
    const unsigned last = counters[pid];
    return (pid == 0 || pid == kServicePid) && StartsTable(h) && (h[3] & 0x0F) == 0 &&
           last != 0xFF && last != 0x0F && last != 0;
}

WalkResult WalkPackets(WalkReader& reader, const Layout& layout) {
    std::uint8_t first[188];
    if (!reader.Read(layout.sync, first, sizeof first) || first[0] != kSync) {
        return WalkDoesNotHold();
    }
    const Table table = FirstTable(first);
    if (table == Table::Broken) return WalkDoesNotHold();
    const std::uint64_t least = table == Table::Checked ? kMinPacketsChecked : kMinPacketsBlind;

    // The continuity counter each PID had last, or 0xFF while it has not been seen.
    std::uint8_t counters[8192];
    std::memset(counters, 0xFF, sizeof counters);
    counters[((first[1] & 0x1F) << 8) | first[2]] = first[3] & 0x0F;

    const std::uint64_t available = reader.Available();
    std::uint64_t packets = 1;
    std::uint64_t at = layout.stride;
    for (;; at += layout.stride, ++packets) {
        if (at == available) break;  // the source ends at a packet's end
        std::uint8_t h[4];
        if (available - at < layout.stride) {
            // A packet cut by the end of the source: the rest, once the stream is one.
            if (reader.Stopped() || packets < least) return WalkDoesNotHold();
            if (!reader.Read(at + layout.sync, h, 1) || h[0] != kSync) break;
            return reader.RanOut();
        }
        if (!reader.Read(at + layout.sync, h, sizeof h)) return reader.RanOut();
        const unsigned afc = (h[3] >> 4) & 3;
        if (h[0] != kSync || afc == 0) break;
        const std::uint32_t pid = (static_cast<std::uint32_t>(h[1] & 0x1F) << 8) | h[2];
        const unsigned counter = h[3] & 0x0F;
        const unsigned last = counters[pid];
        // Another stream's first table: its counter starts again at 0 where this stream's
        // went on (files laid back to back on a disk), or a service table this stream never
        // had, right before such a programme table.
        if (StartsAnew(h, counters)) break;
        if (pid == kServicePid && last == 0xFF && StartsTable(h) && counter == 0) {
            std::uint8_t next[4];
            if (available - at >= 2 * layout.stride &&
                reader.Read(at + layout.stride + layout.sync, next, sizeof next) &&
                next[0] == kSync && ((next[1] & 0x1F) << 8 | next[2]) == 0 &&
                StartsAnew(next, counters)) {
                break;
            }
        }
        bool follows = false;
        if (pid == kNullPid) {
            follows = (h[1] & 0xE0) == 0 && (h[3] & 0xC0) == 0;
        } else if (last != 0xFF) {
            // A packet with a payload counts on (or repeats once); one without keeps it.
            follows = (afc & 1) != 0 ? counter == ((last + 1) & 0x0F) || counter == last
                                     : counter == last;
        }
        if (!follows) {
            const std::uint64_t next = at + layout.stride;
            std::uint8_t sync = 0;
            if (next != available && (!reader.Byte(next + layout.sync, sync) || sync != kSync)) {
                if (reader.Stopped()) return WalkDoesNotHold();
                // The source may end inside the next packet, after its sync byte's place.
                if (next + layout.sync < available) break;
            }
        }
        counters[pid] = static_cast<std::uint8_t>(counter);
    }
    if (reader.Stopped() || packets < least) return WalkDoesNotHold();
    WalkResult result = WalkHolds(at);
    result.extension = layout.extension;
    return result;
}

}  // namespace

WalkResult WalkMpegTs(WalkReader& reader) {
    std::uint8_t b[8];
    if (!reader.Read(0, b, 5)) return WalkDoesNotHold();
    if (b[0] == kSync) {
        std::uint8_t next = 0;
        if (reader.Byte(kTs.stride, next) && next == kSync) {
            const WalkResult walked = WalkPackets(reader, kTs);
            if (walked.status != WalkStatus::DoesNotHold || reader.Stopped()) return walked;
        }
    }
    if (b[4] == kSync) {
        std::uint8_t next = 0;
        if (reader.Byte(kM2ts.stride + kM2ts.sync, next) && next == kSync) {
            return WalkPackets(reader, kM2ts);
        }
    }
    return WalkDoesNotHold();
}

}  // namespace vantrelo
