// The candidate search at every level it runs at: its hits are exactly the positions where
// MatchAt holds, on random data, on zero-heavy data, with wildcards and 00 bytes, and
// where a signature runs into the nine bytes past the window's data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "catalogue/compile_signature.h"
#include "core/scan_window.h"
#include "engine/signature_search.h"

namespace vantrelo::testing {
namespace {

// "13 -- 00 ...": up to ten hex bytes or "--"; missing bytes are wildcards.
SignaturePattern PatternOf(const std::string& text) {
    SignaturePattern pattern;
    std::size_t k = 0;
    std::size_t start = 0;
    while (start < text.size() && k < kSignatureLength) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(start, end - start);
        if (!piece.empty()) {
            if (piece != "--") {
                pattern.bytes[k] = static_cast<std::uint8_t>(std::stoul(piece, nullptr, 16));
                pattern.isWildcard[k] = false;
            }
            ++k;
        }
        start = end + 1;
    }
    return pattern;
}

// A window as the scan hands it over: length bytes of data, then padding of 00. Held in a
// buffer of exactly that size so that a sanitizer sees any read beyond it.
struct Window {
    explicit Window(std::uint32_t length) : length(length), bytes(length + kWindowPadding, 0) {}
    std::uint32_t length;
    std::vector<std::uint8_t> bytes;
};

std::vector<std::uint32_t> MatchAtEverywhere(const SignaturePattern& pattern, const Window& w) {
    std::vector<std::uint32_t> hits;
    for (std::uint32_t p = 0; p < w.length; ++p) {
        if (MatchAt(pattern, w.bytes.data(), p)) hits.push_back(p);
    }
    return hits;
}

// The hits the scan loop sees: the first from 0, then each next from the one after. An
// answer before its starting point ends the walk, so that it shows as a difference.
std::vector<std::uint32_t> SearchEverywhere(const SignatureSearch& search, const Window& w) {
    std::vector<std::uint32_t> hits;
    std::uint32_t from = 0;
    while (from < w.length) {
        std::uint32_t p = FindNextMatch(search, w.bytes.data(), from, w.length);
        if (p >= w.length) break;
        hits.push_back(p);
        if (p < from) break;
        from = p + 1;
    }
    return hits;
}

enum class Fill { Random, ThirtyPercentZeros, FewValues };

void FillData(Window& w, Fill fill, std::mt19937& random) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> percent(0, 99);
    const std::uint8_t few[] = {0x00, 0x13, 0x57, 0xFF};
    for (std::uint32_t i = 0; i < w.length; ++i) {
        int value = byte(random);
        if (fill == Fill::ThirtyPercentZeros && percent(random) < 30) value = 0;
        if (fill == Fill::FewValues) value = few[value % 4];
        w.bytes[i] = static_cast<std::uint8_t>(value);
    }
}

// Writes the pattern's fixed bytes at p (those that fall inside the data; wildcards keep
// what is there).
void Plant(Window& w, const SignaturePattern& pattern, std::uint32_t p) {
    for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(kSignatureLength); ++k) {
        if (!pattern.isWildcard[k] && p + k < w.length) w.bytes[p + k] = pattern.bytes[k];
    }
}

const char* const kPatterns[] = {
    "13 57 9B DF 24 68 AC E0 35 79",  // ten fixed bytes
    "00 00 00 0C 6A 50 20 20 0D 0A",  // the first fixed byte 00, several 00
    "00 13 -- -- -- -- -- -- -- --",  // 00 then one other, the rest wildcards
    "00",                             // one fixed 00
    "-- -- -- -- -- -- -- -- -- FF",  // only the tenth byte fixed
    "-- -- -- -- -- -- -- -- 00 00",  // only 00 past eight wildcards
    "57 -- 57 -- 57 -- 57 -- 57 --",  // one value, repeated
    "FF D8 FF",                       // a common real one, FF a filler byte
    "00 00 02 00 00 00 00 00",        // one rare byte among 00
    "13 57 -- FF 00 -- -- 13 00 00",  // mixed, ending in 00
};

class SignatureSearchTest : public ::testing::TestWithParam<SearchLevel> {
  protected:
    void SetUp() override {
        if (static_cast<int>(GetParam()) > static_cast<int>(BestSearchLevel())) {
            GTEST_SKIP() << "this processor lacks the instructions of this level";
        }
        ForceSearchLevel(GetParam());
        ASSERT_EQ(CurrentSearchLevel(), GetParam());
    }
    void TearDown() override { ForceSearchLevel(BestSearchLevel()); }
};

TEST_P(SignatureSearchTest, FindsExactlyWhatMatchAtFindsInAFullWindow) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::uint32_t> position(0, kWindowSize - 1);
    for (const char* text : kPatterns) {
        for (Fill fill : {Fill::Random, Fill::ThirtyPercentZeros, Fill::FewValues}) {
            SCOPED_TRACE(std::string(text) + " fill " + std::to_string(static_cast<int>(fill)));
            const SignaturePattern pattern = PatternOf(text);
            SignatureSearch search;
            PrepareSignatureSearch(pattern, search);
            Window w(kWindowSize);
            FillData(w, fill, random);
            // At the start, at and around every 64-byte step near the start, at random, and
            // in each of the last ten positions, where the signature runs past the data.
            for (std::uint32_t p : {0u, 1u, 31u, 32u, 63u, 64u, 65u, 127u, 128u}) {
                Plant(w, pattern, p);
            }
            for (int i = 0; i < 200; ++i) Plant(w, pattern, position(random));
            for (std::uint32_t back = 1; back <= 10; ++back) Plant(w, pattern, kWindowSize - back);
            std::vector<std::uint32_t> expected = MatchAtEverywhere(pattern, w);
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(SearchEverywhere(search, w), expected);
        }
    }
}

TEST_P(SignatureSearchTest, EveryShortLengthAndStartingPoint) {
    // Windows of 10 to 200 bytes cover every way the last step can be cut; starting points
    // inside a step cover the scan going on after a hit.
    std::mt19937 random(7);
    for (const char* text : kPatterns) {
        SCOPED_TRACE(text);
        const SignaturePattern pattern = PatternOf(text);
        SignatureSearch search;
        PrepareSignatureSearch(pattern, search);
        for (std::uint32_t length = 10; length <= 200; ++length) {
            Window w(length);
            FillData(w, Fill::FewValues, random);
            Plant(w, pattern, length / 3);
            Plant(w, pattern, length - 1 - (length % 10));
            std::vector<std::uint32_t> expected = MatchAtEverywhere(pattern, w);
            for (std::uint32_t from = 0; from <= length; ++from) {
                std::uint32_t want = length;
                for (std::uint32_t p : expected) {
                    if (p >= from) {
                        want = p;
                        break;
                    }
                }
                ASSERT_EQ(FindNextMatch(search, w.bytes.data(), from, length), want)
                    << "length " << length << " from " << from;
            }
        }
    }
}

TEST_P(SignatureSearchTest, BytesPastTheDataCountAsZero) {
    // Eight bytes at the end of the data, the last two signature bytes 00: found there,
    // and at each of the last nine positions for a signature that is all 00 beyond them.
    const SignaturePattern pattern = PatternOf("13 57 9B DF 24 68 AC E0 00 00");
    SignatureSearch search;
    PrepareSignatureSearch(pattern, search);
    Window w(1000);
    Plant(w, pattern, 992);
    EXPECT_EQ(SearchEverywhere(search, w), std::vector<std::uint32_t>{992});

    const SignaturePattern zeros = PatternOf("00 00 00 00 00 00 00 00 00 00");
    PrepareSignatureSearch(zeros, search);
    Window ones(100);
    for (std::uint32_t i = 0; i < ones.length; ++i) ones.bytes[i] = 1;
    // The last five bytes 00: each of them starts a match whose rest lies past the data.
    for (std::uint32_t i = 95; i < 100; ++i) ones.bytes[i] = 0;
    EXPECT_EQ(SearchEverywhere(search, ones), (std::vector<std::uint32_t>{95, 96, 97, 98, 99}));
}

TEST_P(SignatureSearchTest, AWindowFullOfHits) {
    // Every position a candidate and a hit: nothing skipped, nothing found twice.
    const SignaturePattern pattern = PatternOf("00 00 -- 00");
    SignatureSearch search;
    PrepareSignatureSearch(pattern, search);
    Window w(kWindowSize);
    std::vector<std::uint32_t> hits = SearchEverywhere(search, w);
    ASSERT_EQ(hits.size(), kWindowSize);
    EXPECT_EQ(hits.back(), kWindowSize - 1);
}

// Signatures alike but for one byte share one search: it finds every position where any of
// them matches (and may find a few more, which the caller confirms), at every level, from
// every starting point near the window's end too.
TEST_P(SignatureSearchTest, ASharedSearchFindsEveryHitOfTheSignaturesItStandsFor) {
    struct Family {
        std::vector<const char*> members;
        int position;
    };
    const Family families[] = {
        {{"00 00 02 00 00 00 00 00", "00 00 0A 00 00 00 00 00", "00 00 0B 00 00 00 00 00",
          "00 00 03 00 00 00 00 00"},
         2},
        {{"FF FB", "FF F3", "FF E3", "FF FA"}, 1},
        {{"13 57 9B", "13 57 9C"}, 2},
        // The bits 01, 02 and 0A share are those of 00 too: the search refuses 00 itself.
        {{"00 00 01 00 -- 00 -- -- -- 00", "00 00 02 00 -- 00 -- -- -- 00",
          "00 00 0A 00 00 00 00 00"},
         2},
    };
    std::mt19937 random(99);
    std::uniform_int_distribution<std::uint32_t> position(0, kWindowSize - 1);
    for (const Family& family : families) {
        SCOPED_TRACE(family.members[0]);
        std::vector<SignaturePattern> patterns;
        std::vector<std::uint8_t> values;
        for (const char* text : family.members) {
            patterns.push_back(PatternOf(text));
            values.push_back(patterns.back().bytes[family.position]);
        }
        // What they all fix alike.
        SignaturePattern shared = patterns[0];
        shared.isWildcard[family.position] = true;
        for (const SignaturePattern& pattern : patterns) {
            for (int k = 0; k < kSignatureLength; ++k) {
                if (pattern.isWildcard[k] || pattern.bytes[k] != shared.bytes[k]) {
                    shared.isWildcard[k] = true;
                }
            }
        }
        SignatureSearch search;
        PrepareSharedSearch(shared, family.position, values, search);
        for (Fill fill : {Fill::ThirtyPercentZeros, Fill::FewValues}) {
            Window w(kWindowSize);
            FillData(w, fill, random);
            for (const SignaturePattern& pattern : patterns) {
                for (int i = 0; i < 100; ++i) Plant(w, pattern, position(random));
                for (std::uint32_t back = 1; back <= 10; ++back) {
                    Plant(w, pattern, kWindowSize - back);
                }
            }
            const std::vector<std::uint32_t> found = SearchEverywhere(search, w);
            // Each found position matches the shared bytes, and has no 00 where the members
            // differ; every member's hit is found.
            for (std::uint32_t p : found) {
                EXPECT_TRUE(MatchAt(shared, w.bytes.data(), p));
                EXPECT_NE(w.bytes[p + static_cast<std::uint32_t>(family.position)], 0) << p;
            }
            for (const SignaturePattern& pattern : patterns) {
                for (std::uint32_t p : MatchAtEverywhere(pattern, w)) {
                    EXPECT_TRUE(std::binary_search(found.begin(), found.end(), p)) << p;
                }
            }
            ASSERT_FALSE(found.empty());
            // The same, a few at a time.
            std::vector<std::uint32_t> listed;
            std::uint32_t some[7];
            for (std::uint32_t from = 0; from < w.length;) {
                const std::size_t count = FindMatches(search, w.bytes.data(), from, w.length, some,
                                                      sizeof some / sizeof *some);
                listed.insert(listed.end(), some, some + count);
            }
            EXPECT_EQ(listed, found);
        }
    }
}

std::string LevelName(const ::testing::TestParamInfo<SearchLevel>& info) {
    switch (info.param) {
        case SearchLevel::Portable:
            return "Portable";
        case SearchLevel::Sse2:
            return "Sse2";
        case SearchLevel::Avx2:
            return "Avx2";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Levels, SignatureSearchTest,
                         ::testing::Values(SearchLevel::Portable, SearchLevel::Sse2,
                                           SearchLevel::Avx2),
                         LevelName);

}  // namespace
}  // namespace vantrelo::testing
