/*
 * Sorts a stored sector into a kind by its sync, mode byte and submode byte, and gives the place
 * of each kind's user data. KindOfRawSector relies on HasSync before it trusts the header; the
 * kind it returns is what UserDataOf takes.
 */
#include "sources/cd_sectors.h"

namespace vantrelo {
namespace {

// The subheader's submode byte: bit 5 is set in a Form 2 sector.
constexpr std::uint8_t kForm2Bit = 0x20;

}  // namespace

UserData UserDataOf(SectorKind kind) {
    // Sync (12) and header (4) make 16; a Mode 2 subheader adds 8, so 24. Bare sectors lack the
    // first 16, which leaves 8.
    switch (kind) {
        case SectorKind::Mode1:
            return {16, 2048};
        case SectorKind::Form1:
            return {24, 2048};
        case SectorKind::Form2:
            return {24, 2324};
        case SectorKind::Mode0:
            return {16, 0};
        case SectorKind::Audio:
            return {0, 2352};
        case SectorKind::Cooked:
            return {0, 2048};
        case SectorKind::BareForm1:
            return {8, 2048};
        case SectorKind::BareForm2:
            return {8, 2324};
        case SectorKind::Unreadable:
            return {16, 2048};
    }
    return {0, 0};
}

bool HasSync(const std::uint8_t* sector) {
    if (sector[0] != 0x00 || sector[11] != 0x00) return false;
    for (int i = 1; i <= 10; ++i) {
        if (sector[i] != 0xFF) return false;
    }
    return true;
}

SectorKind KindOfRawSector(const std::uint8_t* sector, bool mayBeAudio) {
    if (!HasSync(sector)) return mayBeAudio ? SectorKind::Audio : SectorKind::Unreadable;
    switch (sector[15]) {
        case 0:
            return SectorKind::Mode0;
        case 1:
            return SectorKind::Mode1;
        case 2:
            // Byte 18 is the subheader's third (16 + 2), the same byte KindOfBareSector finds at
            // 2.
            return (sector[18] & kForm2Bit) != 0 ? SectorKind::Form2 : SectorKind::Form1;
        default:
            return mayBeAudio ? SectorKind::Audio : SectorKind::Unreadable;
    }
}

SectorKind KindOfBareSector(const std::uint8_t* sector) {
    return (sector[2] & kForm2Bit) != 0 ? SectorKind::BareForm2 : SectorKind::BareForm1;
}

}  // namespace vantrelo
