// The sound rules: the Ogg page walk and its blocks, the ASF header search (wma and wmv),
// and the fields read at fixed distances (au, aif, voc, mid).
#include "probes/probe_hit.h"

namespace vantrelo::testing {
namespace {

using SoundRuleTest = ProbeTest;

// An Ogg page of the header type and lacing values given: 27 + segments + payload bytes.
Bytes OggPage(std::uint8_t headerType, const std::vector<std::uint8_t>& lacing) {
    Bytes page(26, 0x00);
    page[0] = 0x4F;
    page[1] = 0x67;
    page[2] = 0x67;
    page[3] = 0x53;
    page[5] = headerType;
    page.push_back(static_cast<std::uint8_t>(lacing.size()));
    std::size_t payload = 0;
    for (std::uint8_t value : lacing) {
        page.push_back(value);
        payload += value;
    }
    page.resize(page.size() + payload, 0x22);
    return page;
}

// Lays pieces one after the other from offset 0.
Bytes Stream(std::initializer_list<Bytes> pieces) {
    return Concat(pieces);
}

const Bytes kJunk(33, 0x11);

TEST_F(SoundRuleTest, OggSumsThePagesUpToTheFirstEndOfStream) {
    const Bytes bos = OggPage(2, {50});          // 78 bytes
    const Bytes middle = OggPage(0, {255, 10});  // 294 bytes
    const Bytes eos = OggPage(4, {20});          // 48 bytes
    const Bytes claimsMore = OggPage(0, {255});
    const Bytes cutShort(claimsMore.begin(), claimsMore.begin() + 40);  // 283 bytes claimed
    ExpectSizes(
        "ogg",
        {
            {"contiguous pages to a page of type 4; what follows is not counted",
             Stream({bos, middle, eos, kJunk, OggPage(2, {5})}), 0, 78 + 294 + 48},
            {"type 5 ends the walk too", Stream({bos, OggPage(5, {20}), OggPage(4, {9})}), 0,
             78 + 48},
            {"a page of types 6 and 7 does not: the next stream's pages are added",
             Stream({OggPage(6, {30}), kJunk, OggPage(7, {10}), kJunk, bos, eos}), 0,
             58 + 38 + 78 + 48},
            {"junk between pages is left out", Stream({bos, kJunk, eos}), 0, 78 + 48},
            {"no end of stream: every page up to the end of the source, past it if a page claims "
             "more",
             Stream({bos, middle, cutShort}), 0, 78 + 294 + 283},
            {"a hit that is no capture pattern still walks", Stream({kJunk, bos, eos}), 0, 78 + 48},
            {"no capture pattern at all: 0", Stream({kJunk, kJunk}), 0, 0},
        });
}

TEST_F(SoundRuleTest, OggWalksInBlocksOfTheWindowLength) {
    // A first page of 65,307 bytes (the longest a page can be) and a second that crosses the
    // first block's end at 65,535. The next block starts inside the second page and searches
    // it byte by byte: a capture pattern in its payload counts as a page.
    const Bytes longest = OggPage(2, std::vector<std::uint8_t>(255, 255));
    ASSERT_EQ(longest.size(), 65307u);
    const Bytes crossing = OggPage(0, {200, 200});  // 429 bytes, to 65,736
    Bytes spanning = Source(70000, {{0, longest},
                                    {65307, crossing},
                                    {65600, OggPage(0, {0})},  // 28 bytes inside the payload
                                    {65736, OggPage(4, {10})}});
    // The page at 65,600 also hides nothing: after it the search goes on byte by byte.
    ExpectSizes("ogg", {{"a page across the block's end", spanning, 0, 65307 + 429 + 28 + 38}});

    // The last block is short: its read fills the buffer's start and leaves the previous
    // block's bytes behind it. "Ogg" ends the source; the S after it, the header type 4, the
    // segment count 1 and the lacing value 10 are the first block's bytes 100, 102, 123, 124.
    Bytes stale = Source(
        65635, {{100, {0x53}}, {102, {0x04}}, {123, {0x01, 0x0A}}, {65632, {0x4F, 0x67, 0x67}}});
    // The buffer is cleared once per hit: past the end of a short first read it holds 0, so
    // a page whose segment count lies past the end of the source has none.
    Bytes cleared = Source(65540, {{65530, {0x4F, 0x67, 0x67, 0x53, 0x00, 0x04}}});
    ExpectSizes("ogg", {
                           {"a short read keeps the previous block's bytes", stale, 0, 38},
                           {"a page whose fields pass the end of the source reads them as 0",
                            cleared, 0, 27},
                       });
}

// The tail of an ASF File Properties Object from its identifier's last two bytes (53 65):
// the object size 104, whose low byte is 68, a file identifier, then the File Size field.
Bytes FileProperties(std::uint64_t fileSize) {
    return Concat({{0x53, 0x65, 0x68, 0, 0, 0, 0, 0, 0, 0},
                   Bytes(16, 0x77),
                   LittleEndian32(static_cast<std::uint32_t>(fileSize)),
                   LittleEndian32(static_cast<std::uint32_t>(fileSize >> 32))});
}

const Bytes kAsfHeader = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9};

TEST_F(SoundRuleTest, AsfTakesTheFileSizeAfterTheLastOccurrenceInTheFirstBlock) {
    // The source's last occurrence lies 28 bytes before its end: its field delivers only the
    // two bytes AA BB, which replace the low bytes of the earlier value.
    Bytes partial = Source(5000, {{0, kAsfHeader},
                                  {30, FileProperties(0x11223344)},
                                  {4972, {0x53, 0x65, 0x68}},
                                  {4998, {0xAA, 0xBB}}});
    const std::vector<RuleCase> cases = {
        {"one properties object", Source(5000, {{0, kAsfHeader}, {30, FileProperties(3825)}}), 0,
         3825},
        {"two occurrences: the second wins",
         Source(5000, {{0, kAsfHeader}, {30, FileProperties(1000)}, {2000, FileProperties(2345)}}),
         0, 2345},
        {"no occurrence: 0", Source(5000, {{0, kAsfHeader}}), 0, 0},
        {"only the File Size's low 32 bits", Source(5000, {{30, FileProperties(0x100000010)}}), 0,
         16},
        {"a later field past the end replaces only the bytes delivered", partial, 0, 0x1122BBAA},
        {"an occurrence at 65,532 of the block counts; its field lies past the block",
         Source(
             70000,
             {{100, kAsfHeader}, {130, FileProperties(1000)}, {100 + 65532, FileProperties(777)}}),
         100, 777},
        {"one at 65,533 does not: its 68 lies past the block",
         Source(
             70000,
             {{100, kAsfHeader}, {130, FileProperties(1000)}, {100 + 65533, FileProperties(777)}}),
         100, 1000},
        {"nor one at 65,534",
         Source(
             70000,
             {{100, kAsfHeader}, {130, FileProperties(1000)}, {100 + 65534, FileProperties(778)}}),
         100, 1000},
    };
    ExpectSizes("wma", cases);
    ExpectSizes("wmv", cases);
}

Bytes Voc(std::uint8_t blockType, std::uint32_t length, std::uint8_t bits, std::uint8_t channels) {
    Bytes voc =
        Source(36,
               {{0, {'C', 'r', 'e', 'a', 't', 'i', 'v',  'e',  ' ',  'V',  'o',  'i',  'c',
                     'e', ' ', 'F', 'i', 'l', 'e', 0x1A, 0x1A, 0x00, 0x0A, 0x01, 0x29, 0x11}},
                {26, {blockType}},
                {27, LittleEndian32(length)},
                {30, LittleEndian32(8000)},
                {34, {bits, channels}}},
               0x00);
    return Concat({voc, Bytes(64, 0x80)});
}

TEST_F(SoundRuleTest, FixedFieldRules) {
    ExpectSizes(
        "au",
        {
            {"the data size's low two bytes, plus 32",
             Source(100, {{0, {0x2E, 0x73, 0x6E, 0x64, 0, 0, 0, 0x18, 0x00, 0x01, 0x23, 0x45}}}), 0,
             0x2345 + 32},
            {"11 bytes before the end: byte +11 reads as 0",
             Source(111, {{100, {0x2E, 0x73, 0x6E, 0x64, 0, 0, 0, 0x18, 0x00, 0x01, 0x23}}}), 100,
             0x2300 + 32},
        });
    ExpectSizes(
        "aif", {
                   {"00 00 03 E8, plus 74", Source(100, {{44, BigEndian32(1000)}}), 0, 1074},
                   {"7F FF FF C0 is negative", Source(100, {{44, BigEndian32(0x7FFFFFC0)}}), 0,
                    -2147483638LL},
                   {"FF FF FF FF wraps to 73", Source(100, {{44, BigEndian32(0xFFFFFFFF)}}), 0, 73},
               });
    ExpectSizes("voc", {
                           {"length 4,096, 16 bits, 2 channels", Voc(9, 4096, 16, 2), 0, 16416},
                           {"4 bits a sample count 0 bytes", Voc(9, 4096, 4, 2), 0, 32},
                           {"the block type is not read", Voc(1, 1000, 16, 1), 0, 2032},
                           {"length 16,777,215, 255 bits, 255 channels wrap",
                            Voc(9, 16777215, 255, 255), 0, -520101569},
                       });
    ExpectSizes("mid", {{"a fixed size", Source(100, {}), 10, 524288}});
    EXPECT_EQ(ResolvedSize(Source(1000, {}), 10, "mid"), 990);
    EXPECT_EQ(ResolvedSize(Source(600000, {}), 10, "mid"), 524288);
}

}  // namespace
}  // namespace vantrelo::testing
