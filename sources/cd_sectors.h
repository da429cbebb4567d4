// The sectors of a CD as a raw image stores them (2,352 bytes each: sync, header and the
// mode's data and error codes) and where each one's user data lies in it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantrelo {

inline constexpr std::uint32_t kRawSectorBytes = 2352;
inline constexpr std::uint32_t kBareMode2SectorBytes = 2336;

enum class SectorKind : std::uint8_t {
    Mode1,       // 2,048 bytes of data after sync and header
    Form1,       // Mode 2 Form 1: 2,048 bytes after the subheader
    Form2,       // Mode 2 Form 2: 2,324 bytes after the subheader (XA sound and video)
    Mode0,       // no user data
    Audio,       // 2,352 bytes of sound, no framing
    Cooked,      // a 2,048-byte sector stored without framing
    BareForm1,   // a 2,336-byte Mode 2 sector (subheader first), Form 1
    BareForm2,   // the same, Form 2
    Unreadable,  // a data sector without sync or a header we know: 2,048 bytes read as 0
};

struct UserData {
    std::uint32_t offset;  // into the stored sector
    std::uint32_t length;
};

UserData UserDataOf(SectorKind kind);

// The twelve sync bytes every data sector begins with: 00, ten FF, 00.
bool HasSync(const std::uint8_t* sector);

// What a stored 2,352-byte sector is by its sync and header. Without sync it is sound when
// it may be (a BIN holding sound tracks after its data), otherwise unreadable.
SectorKind KindOfRawSector(const std::uint8_t* sector, bool mayBeAudio);

// What a 2,336-byte Mode 2 sector is by its subheader.
SectorKind KindOfBareSector(const std::uint8_t* sector);

}  // namespace vantrelo
