// The five buttons that set the format list's whole selection.
#pragma once

#include <windows.h>

namespace vantrelo {

void SelectAllRows(HWND dialog);
void SelectNoRows(HWND dialog);
// Exactly the rows whose catalogue type is typeText, compared whole and case-sensitively.
void SelectRowsOfType(HWND dialog, const char* typeText);

}  // namespace vantrelo
