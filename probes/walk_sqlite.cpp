// SQLite database: the 100-byte header (its text, a page size that is a power of two from
// 512 to 65,536, file format versions 1 or 2, the payload fractions 64, 32 and 32, a schema
// format and text encoding in range, the reserved bytes zero), and the database's length:
// the page size times the page count the header keeps. That count is the writer's word
// only while the change counter and the version-valid-for number agree; a header whose
// count is not valid (written before SQLite 3.7.0) gives no file, since nothing else in
// the file tells where it ends.
#include <cstring>

#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

namespace vantrelo {

WalkResult WalkSqlite(WalkReader& reader) {
    std::uint8_t h[100];
    if (!reader.Read(0, h, sizeof h)) return WalkDoesNotHold();
    if (std::memcmp(h, "SQLite format 3", 16) != 0) return WalkDoesNotHold();
    const std::uint32_t field = LoadBe16(h + 16);
    const std::uint64_t pageSize = field == 1 ? 65536 : field;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) return WalkDoesNotHold();
    if (h[18] < 1 || h[18] > 2 || h[19] < 1 || h[19] > 2 || h[20] > pageSize - 480 || h[21] != 64 ||
        h[22] != 32 || h[23] != 32) {
        return WalkDoesNotHold();
    }
    const std::uint32_t schemaFormat = LoadBe32(h + 44);
    const std::uint32_t encoding = LoadBe32(h + 56);
    if (schemaFormat > 4 || encoding > 3) return WalkDoesNotHold();
    for (int k = 72; k < 92; ++k) {
        if (h[k] != 0) return WalkDoesNotHold();
    }
    const std::uint64_t pages = LoadBe32(h + 28);
    if (pages == 0 || LoadBe32(h + 24) != LoadBe32(h + 92)) return WalkDoesNotHold();
    return reader.EndsAt(pageSize * pages);
}

}  // namespace vantrelo
