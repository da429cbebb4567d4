// What the window shows when it opens, once the face has drawn its controls: the prompts
// in the path edits, the idle status line and progress bar, and the format list filled
// from the catalogue; the status line says so when the catalogue has more sections than the
// list holds. Without a catalogue the window ends before it is shown.
#pragma once

#include "dialog/dialog_face.h"

namespace vantrelo {

void InitialiseMainDialog(DialogFace& face, const char* cataloguePath);

}  // namespace vantrelo
