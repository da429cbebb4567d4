// A libtsk disk image whose bytes are read through a FileHandle: libtsk's volume and file
// system code then reads what the engine reads, whatever the container.
#pragma once

#include <tsk/libtsk.h>

#include "core/file_services.h"

namespace vantrelo {

// An image of source's bytes (source stays open while it lives); null when libtsk refuses
// it. Closed with tsk_img_close.
TSK_IMG_INFO* OpenHandleAsTskImage(FileHandle source);

}  // namespace vantrelo
