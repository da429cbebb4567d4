// The kinds of source a search reads: the file's own bytes, or the bytes a container holds.
#pragma once

#include <string>

namespace vantrelo {

enum class SourceFormat {
    Detect,  // told by the source's content (and, for split raw, its pieces' names)
    Raw,     // the file's bytes as they are
    Device,  // a block device, read as it is
    Split,   // raw pieces named .001, .002, ... (or .000, or .aa, .ab, ...), one after another
    Ewf,     // Expert Witness segments, .E01, .E02, ...
    Aff,     // Advanced Forensic Format
    Vmdk,    // VMware disks: flat, sparse, stream-optimized
    Vhd,     // Virtual PC and Hyper-V disks, fixed and dynamic
    Vhdx,
    Qcow2,  // QEMU's copy-on-write disks (and their version 1)
    Cd,     // raw CD sectors of 2,352 bytes, given as the .bin or its .cue
};

// The name a report and --source-format use ("raw", "ewf", ...).
const char* SourceFormatName(SourceFormat format);

// The name messages give it: "E01", "AFF", "VMDK", "qcow2", "CD", "split raw", ...
const char* SourceFormatTitle(SourceFormat format);

// The format a name asks for: the names above and a few that users say for them ("e01",
// "dd", "bin", "cue"); false when none.
bool ParseSourceFormat(const std::string& name, SourceFormat& format);

// The names --source-format takes, for its help and its refusal: "raw, split, ewf, ...".
const char* SourceFormatNames();

}  // namespace vantrelo
