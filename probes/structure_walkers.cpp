#include "probes/structure_walkers.h"

#include <cstring>

namespace vantrelo {
namespace {

struct NamedWalker {
    const char* name;
    StructureWalker walker;
};

const NamedWalker kWalkers[] = {
    {"jpeg", WalkJpeg}, {"png", WalkPng},         {"gif", WalkGif},   {"bmp", WalkBmp},
    {"pcx", WalkPcx},   {"tga", WalkTga},         {"tiff", WalkTiff}, {"dds", WalkDds},
    {"riff", WalkRiff}, {"ogg", WalkOgg},         {"au", WalkAu},     {"aiff", WalkAiff},
    {"asf", WalkAsf},   {"voc", WalkVoc},         {"midi", WalkMidi}, {"mp3", WalkMp3},
    {"xm", WalkXm},     {"smacker", WalkSmacker}, {"bink", WalkBink},
};

}  // namespace

const char* const kStructureNames[] = {
    "jpeg", "png",  "gif", "bmp", "pcx",  "tga", "tiff", "dds",     "riff", "ogg",
    "au",   "aiff", "asf", "voc", "midi", "mp3", "xm",   "smacker", "bink", nullptr,
};

StructureWalker FindStructureWalker(const char* name) {
    for (const NamedWalker& entry : kWalkers) {
        if (std::strcmp(entry.name, name) == 0) return entry.walker;
    }
    return nullptr;
}

}  // namespace vantrelo
