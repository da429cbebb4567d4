#include "win32/main_dialog.h"

#include <commctrl.h>

#include "catalogue/load_format_definitions.h"
#include "core/globals.h"
#include "ui/column_scale.h"
#include "ui/ui_texts.h"
#include "win32/choosers.h"
#include "win32/list_commands.h"
#include "win32/resource_ids.h"
#include "win32/run_control.h"
#include "win32/win32_text.h"

namespace vantrelo {

HINSTANCE g_instance = nullptr;

namespace {

Win32Host g_host;

// The address as people read it: the host and any path, without the scheme or a closing
// slash ("https://vantrelo.example.org/" shows "vantrelo.example.org").
std::wstring LinkText(const char* address) {
    std::wstring text = WideFromUtf8(address);
    std::size_t scheme = text.find(L"://");
    if (scheme != std::wstring::npos) text.erase(0, scheme + 3);
    if (!text.empty() && text.back() == L'/') text.pop_back();
    return text.empty() ? WideFromUtf8(address) : text;
}

void SetColumns(HWND list, HWND dialog) {
    HDC screen = GetDC(dialog);
    g_columnScale = ColumnScaleForDpi(GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(dialog, screen);
    for (int column = 0; column < kColumnCount; ++column) {
        std::wstring title = WideFromUtf8(kColumnTitles[column]);
        LVCOLUMNW entry{};
        entry.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        entry.fmt = LVCFMT_LEFT;
        entry.cx = ScaledColumnWidth(g_columnScale, kColumnBaseWidths[column]);
        entry.pszText = title.data();
        entry.iSubItem = column;
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column),
                     reinterpret_cast<LPARAM>(&entry));
    }
}

// Image i is the icon of FormatCategory i. The list shares it and never frees it; it lives
// as long as the process.
void SetImages(HWND list) {
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 0);
    for (int id : {IDI_GRAPHICS, IDI_AUDIO, IDI_VIDEO, IDI_OTHER}) {
        // At 16 x 16 from the icon's own small image, sharper than the 48 x 48 one shrunk.
        auto icon = static_cast<HICON>(
            LoadImageW(g_instance, MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
        ImageList_ReplaceIcon(images, -1, icon);
        DestroyIcon(icon);
    }
    SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
}

void Initialise(HWND dialog) {
    g_host.Attach(dialog);
    HICON icon = LoadIconW(g_instance, MAKEINTRESOURCEW(IDI_APP));
    HICON small = static_cast<HICON>(LoadImageW(g_instance, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON,
                                                GetSystemMetrics(SM_CXSMICON),
                                                GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small ? small : icon));

    // The class cursor: only the link label takes the mouse among the statics.
    SetClassLongPtrW(GetDlgItem(dialog, IDC_WEB_LINK), GCLP_HCURSOR,
                     reinterpret_cast<LONG_PTR>(LoadCursorW(nullptr, IDC_HAND)));

    SetDlgItemTextW(dialog, IDC_WEB_LINK, LinkText(kWebAddress).c_str());
    SetDlgItemTextW(dialog, IDC_SOURCE_PATH, WideFromUtf8(kSourcePrompt).c_str());
    SetDlgItemTextW(dialog, IDC_DESTINATION_PATH, WideFromUtf8(kDestinationPrompt).c_str());
    g_scanRunning = 0;
    SetDlgItemTextW(dialog, IDC_STATUS, WideFromUtf8(kStatusReady).c_str());
    SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_SETPOS, 0, 0);

    HWND list = GetDlgItem(dialog, IDC_FORMAT_LIST);
    SendMessageW(list, LVM_SETBKCOLOR, 0, RGB(255, 255, 255));
    SendMessageW(list, LVM_SETTEXTBKCOLOR, 0, RGB(255, 255, 255));
    SendMessageW(
        list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
        LVS_EX_GRIDLINES | LVS_EX_SUBITEMIMAGES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    SetColumns(list, dialog);
    SetImages(list);

    // Without a catalogue this shows its message and ends the dialog before it is shown.
    LoadFormatDefinitions(g_host, kCatalogueFileName);
}

}  // namespace

Win32Host& DialogHost() {
    return g_host;
}

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    switch (message) {
        case WM_INITDIALOG:
            Initialise(dialog);
            return FALSE;
        case WM_COMMAND:
            // Whatever the notification: the id alone chooses the command. IDOK and IDCANCEL
            // (Enter and Esc) are no command here.
            switch (LOWORD(wParam)) {
                case IDC_BROWSE_SOURCE:
                    ChooseSourceFile(dialog);
                    break;
                case IDC_BROWSE_DESTINATION:
                    ChooseDestinationDirectory(dialog);
                    break;
                case IDC_SELECT_ALL:
                    SelectAllRows(dialog);
                    break;
                case IDC_SELECT_NONE:
                    SelectNoRows(dialog);
                    break;
                case IDC_GRAPHICS_ONLY:
                    SelectRowsOfType(dialog, "Graphics");
                    break;
                case IDC_AUDIO_ONLY:
                    SelectRowsOfType(dialog, "Audio");
                    break;
                case IDC_VIDEO_ONLY:
                    SelectRowsOfType(dialog, "Video");
                    break;
                case IDC_START:
                    StartSearching(g_host);
                    break;
                case IDC_CANCEL_SEARCH:
                    CancelSearching();
                    break;
                case IDC_WEB_LINK:
                    OpenWebSite(dialog);
                    break;
                default:
                    break;
            }
            return FALSE;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                // Refused, not passed on, while a search runs inside Start.
                if (g_scanRunning != 0) return TRUE;
                EndDialog(dialog, 0);
            }
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace vantrelo
