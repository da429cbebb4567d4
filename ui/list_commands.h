// The five buttons beside the format list, which set its whole selection at once.
#pragma once

namespace vantrelo {

class MainDialog;

void SelectAllRows(MainDialog& dialog);
void SelectNoRows(MainDialog& dialog);
// Exactly the rows whose format's type is typeText, compared as whole, case-sensitive
// strings ("Graphics", "Audio" or "Video").
void SelectRowsOfType(MainDialog& dialog, const char* typeText);

}  // namespace vantrelo
