// Raw CD sectors for the tests, framed as a drive writes them (ECMA-130): sync, header with
// the sector's address, the mode's subheader, user data, EDC and the P and Q parity.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vantrelo::testing {

using Sector = std::array<std::uint8_t, 2352>;

enum class Framing { Mode1, Form1, Form2 };

namespace cd_detail {

struct Tables {
    std::uint8_t eccF[256];
    std::uint8_t eccB[256];
    std::uint32_t edcTable[256];
    Tables() {
        for (unsigned i = 0; i < 256; ++i) {
            const unsigned j = ((i << 1) ^ ((i & 0x80) != 0 ? 0x11D : 0)) & 0xFF;
            eccF[i] = static_cast<std::uint8_t>(j);
            eccB[i ^ j] = static_cast<std::uint8_t>(i);
            std::uint32_t edc = i;
            for (int k = 0; k < 8; ++k) edc = (edc >> 1) ^ ((edc & 1) != 0 ? 0xD8018001u : 0);
            edcTable[i] = edc;
        }
    }
};

inline const Tables& Lookup() {
    static const Tables tables;
    return tables;
}

inline std::uint32_t Edc(const std::uint8_t* data, std::size_t length) {
    std::uint32_t edc = 0;
    for (std::size_t i = 0; i < length; ++i)
        edc = (edc >> 8) ^ Lookup().edcTable[(edc ^ data[i]) & 0xFF];
    return edc;
}

inline void PutEdc(std::uint8_t* at, std::uint32_t edc) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(edc >> (8 * i));
}

// One of the two Reed-Solomon product codes over bytes 12 on of the sector.
inline void EccBlock(const std::uint8_t* source, unsigned majorCount, unsigned minorCount,
                     unsigned majorMult, unsigned minorInc, std::uint8_t* dest) {
    const unsigned size = majorCount * minorCount;
    for (unsigned major = 0; major < majorCount; ++major) {
        unsigned index = (major >> 1) * majorMult + (major & 1);
        std::uint8_t a = 0;
        std::uint8_t b = 0;
        for (unsigned minor = 0; minor < minorCount; ++minor) {
            const std::uint8_t value = source[index];
            index += minorInc;
            if (index >= size) index -= size;
            a ^= value;
            b ^= value;
            a = Lookup().eccF[a];
        }
        a = Lookup().eccB[Lookup().eccF[a] ^ b];
        dest[major] = a;
        dest[major + majorCount] = static_cast<std::uint8_t>(a ^ b);
    }
}

inline void Ecc(std::uint8_t* sector) {
    EccBlock(sector + 0xC, 86, 24, 2, 86, sector + 0x81C);
    EccBlock(sector + 0xC, 52, 43, 86, 88, sector + 0x8C8);
}

inline std::uint8_t Bcd(unsigned value) {
    return static_cast<std::uint8_t>((value / 10) << 4 | (value % 10));
}

}  // namespace cd_detail

// The sector at address lba (lba 0 is 00:02:00) holding data (up to 2,048 or 2,324 bytes,
// the rest zeros).
inline Sector FrameSector(Framing framing, std::uint32_t lba, const std::uint8_t* data,
                          std::size_t length) {
    using namespace cd_detail;
    Sector sector{};
    for (int i = 1; i <= 10; ++i) sector[static_cast<std::size_t>(i)] = 0xFF;
    const std::uint32_t address = lba + 150;
    sector[12] = Bcd(address / 75 / 60);
    sector[13] = Bcd(address / 75 % 60);
    sector[14] = Bcd(address % 75);
    sector[15] = framing == Framing::Mode1 ? 1 : 2;
    if (framing == Framing::Mode1) {
        std::memcpy(sector.data() + 16, data, length);
        PutEdc(sector.data() + 0x810, Edc(sector.data(), 0x810));
        Ecc(sector.data());
        return sector;
    }
    // The subheader, twice: file, channel, submode (data, or Form 2 real-time audio), coding.
    const std::uint8_t submode = framing == Framing::Form2 ? 0x64 : 0x08;
    for (int copy = 0; copy < 2; ++copy) sector[static_cast<std::size_t>(18 + 4 * copy)] = submode;
    std::memcpy(sector.data() + 24, data, length);
    if (framing == Framing::Form2) {
        PutEdc(sector.data() + 0x92C, Edc(sector.data() + 16, 0x92C - 16));
        return sector;
    }
    PutEdc(sector.data() + 0x818, Edc(sector.data() + 16, 0x818 - 16));
    // The parity of a Mode 2 sector is taken as if its header were zeros.
    std::uint8_t header[4];
    std::memcpy(header, sector.data() + 12, 4);
    std::memset(sector.data() + 12, 0, 4);
    Ecc(sector.data());
    std::memcpy(sector.data() + 12, header, 4);
    return sector;
}

// data framed into as many sectors as it fills, from address lba on, appended to image.
inline void AppendSectors(std::vector<std::uint8_t>& image, Framing framing, std::uint32_t& lba,
                          const std::vector<std::uint8_t>& data) {
    const std::size_t user = framing == Framing::Form2 ? 2324 : 2048;
    for (std::size_t at = 0; at < data.size(); at += user, ++lba) {
        const std::size_t length = data.size() - at < user ? data.size() - at : user;
        const Sector sector = FrameSector(framing, lba, data.data() + at, length);
        image.insert(image.end(), sector.begin(), sector.end());
    }
}

}  // namespace vantrelo::testing
