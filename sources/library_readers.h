// The containers read through the field's libraries, each in a file of its own and built
// only where its library is found (Debian has none of them for Windows).
#pragma once

#include <string>

#include "sources/container_reader.h"

namespace vantrelo {

// EWF (E01) through libewf: the segments beside path, checked first.
ContainerOpening OpenEwfImage(const std::u16string& path);
// AFF and VMDK through The Sleuth Kit's image layer (afflib, libvmdk).
ContainerOpening OpenTskImage(const std::u16string& path, SourceFormat format);
// VHD and VHDX through libvhdi.
ContainerOpening OpenVhdiImage(const std::u16string& path, SourceFormat format);
// qcow2 (and qcow) through libqcow.
ContainerOpening OpenQcowImage(const std::u16string& path);

}  // namespace vantrelo
