#include "probes/first_look.h"

namespace vantrelo {
namespace {

struct WalkerFirstLook {
    StructureWalker walker;
    FirstLook look;
};

// The walkers whose signatures match most often in data that is no file of theirs: a
// directory or header of zeros and small numbers, or a tag that text holds.
const WalkerFirstLook kFirstLooks[] = {
    {WalkIco, {IcoMayHold, 6 + 16}},    // the directory and its first entry
    {WalkTga, {TgaMayHold, 18 + 255}},  // the header and the longest ID field
    {WalkTgaWithId, {TgaWithIdMayHold, 18 + 255}},
    {WalkMod, {ModMayHold, 1084}},  // everything before the patterns
};

}  // namespace

const FirstLook* FindFirstLook(StructureWalker walker) {
    for (const WalkerFirstLook& entry : kFirstLooks) {
        if (entry.walker == walker) return &entry.look;
    }
    return nullptr;
}

}  // namespace vantrelo
