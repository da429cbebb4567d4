// Identifiers of the dialog template, its controls and the pictures, shared by the resource
// script and the code (so plain defines, which the resource compiler reads).
#pragma once

#define IDD_MAIN 101
#define IDI_APP 103
#define IDB_LOGO 104
#define IDI_FOLDER 105
#define IDI_VIDEO 106
#define IDI_GRAPHICS 107
#define IDI_AUDIO 108
#define IDI_OTHER 109

#define IDC_SOURCE_PATH 1000
#define IDC_DESTINATION_PATH 1001
#define IDC_BROWSE_SOURCE 1002
#define IDC_BROWSE_DESTINATION 1003
#define IDC_SELECT_ALL 1004
#define IDC_START 1005
#define IDC_SELECT_NONE 1006
#define IDC_GRAPHICS_ONLY 1007
#define IDC_AUDIO_ONLY 1008
#define IDC_VIDEO_ONLY 1009
#define IDC_CANCEL_SEARCH 1010
#define IDC_PROGRESS 1019
#define IDC_STATUS 1020
#define IDC_WEB_LINK 1022
#define IDC_LOGO 1023
#define IDC_FORMAT_LIST 1024
