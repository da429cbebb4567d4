// Identifiers of the dialog template and the pictures, shared by the resource script and the
// code (so plain defines, which the resource compiler reads); the controls' own are the
// dialog's (dialog/control_ids.h).
#pragma once

#include "dialog/control_ids.h"

#define IDD_MAIN 101
#define IDI_APP 103
#define IDB_LOGO 104
#define IDI_FOLDER 105
#define IDI_VIDEO 106
#define IDI_GRAPHICS 107
#define IDI_AUDIO 108
#define IDI_OTHER 109
