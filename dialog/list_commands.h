// The five buttons beside the format list, which set its whole selection at once.
#pragma once

#include "dialog/dialog_face.h"

namespace vantrelo {

void SelectAllRows(DialogFace& face);
void SelectNoRows(DialogFace& face);
// Exactly the rows whose format's type is typeText, compared as whole, case-sensitive
// strings ("Graphics", "Audio" or "Video").
void SelectRowsOfType(DialogFace& face, const char* typeText);

}  // namespace vantrelo
