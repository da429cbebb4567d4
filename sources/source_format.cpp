/*
 * Turns source formats into names and names into formats. One table serves both ways: a lookup by
 * format takes the first entry that matches, so the order of the table decides which of several
 * names is reported, while a lookup by name accepts the others too.
 */
#include "sources/source_format.h"

#include "core/ascii.h"

namespace vantrelo {
namespace {

struct NamedFormat {
    const char* name;
    SourceFormat format;
};

// The names first, in the order SourceFormatNames gives them, then what users say for them.
constexpr NamedFormat kNames[] = {
    {"raw", SourceFormat::Raw},       {"split", SourceFormat::Split}, {"ewf", SourceFormat::Ewf},
    {"aff", SourceFormat::Aff},       {"vmdk", SourceFormat::Vmdk},   {"vhd", SourceFormat::Vhd},
    {"vhdx", SourceFormat::Vhdx},     {"qcow2", SourceFormat::Qcow2}, {"cd", SourceFormat::Cd},
    {"device", SourceFormat::Device}, {"e01", SourceFormat::Ewf},     {"dd", SourceFormat::Raw},
    {"qcow", SourceFormat::Qcow2},    {"bin", SourceFormat::Cd},      {"cue", SourceFormat::Cd},
};

}  // namespace

const char* SourceFormatName(SourceFormat format) {
    for (const NamedFormat& named : kNames) {
        // Ewf gives ewf and not e01, Raw gives raw and not dd. Detect has no entry and falls to
        // the end.
        if (named.format == format) return named.name;
    }
    return "detect";
}

const char* SourceFormatTitle(SourceFormat format) {
    switch (format) {
        case SourceFormat::Ewf:
            return "E01";
        case SourceFormat::Aff:
            return "AFF";
        case SourceFormat::Vmdk:
            return "VMDK";
        case SourceFormat::Vhd:
            return "VHD";
        case SourceFormat::Vhdx:
            return "VHDX";
        case SourceFormat::Qcow2:
            return "qcow2";
        case SourceFormat::Cd:
            return "CD";
        case SourceFormat::Split:
            return "split raw";
        case SourceFormat::Device:
            return "block device";
        // Both leave the switch for the plain title. With no default label, a compiler can warn of
        // a format left out.
        case SourceFormat::Raw:
        case SourceFormat::Detect:
            break;
    }
    return "raw";
}

// Case does not matter: E01 is lowered and gives Ewf. On false, format keeps its value; detect is
// refused, having no entry.
bool ParseSourceFormat(const std::string& name, SourceFormat& format) {
    std::string lowered = name;
    for (char& c : lowered) c = LowerAscii(c);
    for (const NamedFormat& named : kNames) {
        if (lowered == named.name) {
            format = named.format;
            return true;
        }
    }
    return false;
}

const char* SourceFormatNames() {
    return "raw, split, ewf, aff, vmdk, vhd, vhdx, qcow2, cd";
}

}  // namespace vantrelo
