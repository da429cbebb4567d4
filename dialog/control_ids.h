// The main dialog's control identifiers, as both faces and the dialog's logic know them.
// Plain defines, so that the Windows resource compiler reads them too.
#pragma once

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
#define IDC_FREE_SPACE_ONLY 1011
#define IDC_BY_KIND 1012
#define IDC_PROGRESS 1019
#define IDC_STATUS 1020
#define IDC_WEB_LINK 1022
#define IDC_LOGO 1023
#define IDC_FORMAT_LIST 1024
#define IDC_DECOMPRESS 1025
