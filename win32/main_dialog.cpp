#include "win32/main_dialog.h"

#include <commctrl.h>
#include <shellapi.h>

#include <vector>

#include "catalogue/catalogue_location.h"
#include "catalogue/load_format_definitions.h"
#include "core/globals.h"
#include "dialog/column_scale.h"
#include "dialog/dialog_commands.h"
#include "dialog/dialog_initialisation.h"
#include "dialog/dialog_texts.h"
#include "dialog/path_entry.h"
#include "dialog/run_control.h"
#include "dialog/window_anchors.h"
#include "win32/resource_ids.h"
#include "win32/win32_text.h"

namespace vantrelo {

HINSTANCE g_instance = nullptr;

namespace {

Win32Face g_face;

// Posted when the user has finished typing into a path edit (wParam: its id), so that a
// refusal's message box does not open inside the change of focus.
constexpr UINT kTakeTypedPath = WM_APP + 1;

// Each control's place in a window of the template's size, in template order.
struct PlacedControl {
    HWND control;
    ControlPlace place;
};
std::vector<PlacedControl> g_placed;
SIZE g_templateClient{};
SIZE g_templateWindow{};
// The link label's font: the dialog's, underlined. Made at initialisation, freed at the end.
HFONT g_linkFont = nullptr;

// The link label is drawn as a link: underlined. Its colour stays the dialog's text colour,
// since the system's colour for links is no text colour in every scheme (Wine's light
// scheme gives it the grey of a hot item's background).
void DrawAsLink(HWND link) {
    LOGFONTW font{};
    auto dialogFont = reinterpret_cast<HFONT>(SendMessageW(link, WM_GETFONT, 0, 0));
    if (dialogFont == nullptr || GetObjectW(dialogFont, sizeof font, &font) == 0) return;
    font.lfUnderline = TRUE;
    g_linkFont = CreateFontIndirectW(&font);
    if (g_linkFont != nullptr)
        SendMessageW(link, WM_SETFONT, reinterpret_cast<WPARAM>(g_linkFont), FALSE);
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

void FitLastColumn(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_FORMAT_LIST);
    RECT client{};
    GetClientRect(list, &client);
    const int last = kColumnCount - 1;
    int others = 0;
    for (int column = 0; column < last; ++column) {
        others += static_cast<int>(
            SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
    }
    const int width = LastColumnWidth(ScaledColumnWidth(g_columnScale, kColumnBaseWidths[last]),
                                      client.right, others);
    SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(last), MAKELPARAM(width, 0));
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

// The controls in template order, which is the order the dialog created them in.
void RecordPlaces(HWND dialog) {
    g_placed.clear();
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        RECT at{};
        GetWindowRect(child, &at);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&at), 2);
        g_placed.push_back({child, {at.left, at.top, at.right - at.left, at.bottom - at.top}});
    }
    RECT client{};
    GetClientRect(dialog, &client);
    g_templateClient = {client.right, client.bottom};
    RECT window{};
    GetWindowRect(dialog, &window);
    g_templateWindow = {window.right - window.left, window.bottom - window.top};
}

// How wide the status line's text is in its own font.
int StatusTextWidth(HWND status) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(status)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(status, text.data(), static_cast<int>(text.size()))));
    HDC context = GetDC(status);
    HGDIOBJ previous =
        SelectObject(context, reinterpret_cast<HGDIOBJ>(SendMessageW(status, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(context, previous);
    ReleaseDC(status, context);
    return extent.cx + 2;
}

}  // namespace

void PlaceControls(HWND dialog) {
    if (g_placed.size() != static_cast<std::size_t>(kTemplateControlCount)) return;
    RECT client{};
    GetClientRect(dialog, &client);
    ControlPlace places[kTemplateControlCount];
    int status = 0;
    int progress = 0;
    for (int i = 0; i < kTemplateControlCount; ++i) {
        const PlacedControl& placed = g_placed[static_cast<std::size_t>(i)];
        places[i] =
            FollowWindow(placed.place, kTemplateAnchors[i], client.right - g_templateClient.cx,
                         client.bottom - g_templateClient.cy);
        if (GetDlgCtrlID(placed.control) == IDC_STATUS) status = i;
        if (GetDlgCtrlID(placed.control) == IDC_PROGRESS) progress = i;
    }
    // A status text longer than the template's line is shown whole.
    FitStatusLine(places[status], places[progress],
                  StatusTextWidth(GetDlgItem(dialog, IDC_STATUS)));
    HDWP moves = BeginDeferWindowPos(kTemplateControlCount);
    for (int i = 0; i < kTemplateControlCount && moves != nullptr; ++i) {
        const ControlPlace& at = places[i];
        moves = DeferWindowPos(moves, g_placed[static_cast<std::size_t>(i)].control, nullptr, at.x,
                               at.y, at.width, at.height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (moves != nullptr) EndDeferWindowPos(moves);
    FitLastColumn(dialog);
    // The frames are drawn over what they held before.
    InvalidateRect(dialog, nullptr, TRUE);
}

namespace {

void Initialise(HWND dialog, const std::string* cataloguePath) {
    g_face.Attach(dialog);
    HICON icon = LoadIconW(g_instance, MAKEINTRESOURCEW(IDI_APP));
    HICON small = static_cast<HICON>(LoadImageW(g_instance, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON,
                                                GetSystemMetrics(SM_CXSMICON),
                                                GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small ? small : icon));

    // The class cursor: only the link label takes the mouse among the statics.
    SetClassLongPtrW(GetDlgItem(dialog, IDC_WEB_LINK), GCLP_HCURSOR,
                     reinterpret_cast<LONG_PTR>(LoadCursorW(nullptr, IDC_HAND)));
    SetDlgItemTextW(dialog, IDC_WEB_LINK, WideFromUtf8(kDocumentationLink).c_str());
    DrawAsLink(GetDlgItem(dialog, IDC_WEB_LINK));

    HWND list = GetDlgItem(dialog, IDC_FORMAT_LIST);
    SendMessageW(list, LVM_SETBKCOLOR, 0, RGB(255, 255, 255));
    SendMessageW(list, LVM_SETTEXTBKCOLOR, 0, RGB(255, 255, 255));
    SendMessageW(
        list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
        LVS_EX_GRIDLINES | LVS_EX_SUBITEMIMAGES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    SetColumns(list, dialog);
    SetImages(list);
    RecordPlaces(dialog);
    // Files dropped on the dialog come as WM_DROPFILES, with where they were dropped.
    DragAcceptFiles(dialog, TRUE);

    // Without a catalogue this shows its message and ends the dialog before it is shown.
    const std::string catalogue =
        cataloguePath != nullptr ? *cataloguePath : ChooseCataloguePath(kCatalogueFileName);
    InitialiseMainDialog(g_face, catalogue.c_str());
    FitLastColumn(dialog);
}

// The path typed into the edit, when its typing has ended and it is not taken yet.
void TakeTypedPath(int id) {
    const std::optional<PathUnits> typed = g_face.TypedPathNotTaken(id);
    if (!typed) return;
    if (id == IDC_SOURCE_PATH) {
        TakeSourcePath(g_face, *typed);
    } else {
        TakeDestinationPath(g_face, *typed);
    }
}

// The user is done with an edit whose text changed. A click that ended the typing comes
// before the posted message: its command takes the typed path first (dialog/dialog_commands).
void FinishTyping(HWND dialog, int id) {
    HWND edit = GetDlgItem(dialog, id);
    if (SendMessageW(edit, EM_GETMODIFY, 0, 0) == 0) return;
    SendMessageW(edit, EM_SETMODIFY, FALSE, 0);
    g_face.TypingEnded(id);
    PostMessageW(dialog, kTakeTypedPath, static_cast<WPARAM>(id), 0);
}

// One file or folder dropped on one of the path edits is taken as if typed there.
void TakeDroppedFile(HWND dialog, HDROP drop) {
    POINT at{};
    const bool onClient = DragQueryPoint(drop, &at) != FALSE;
    if (onClient && DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 1) {
        std::wstring name(static_cast<std::size_t>(DragQueryFileW(drop, 0, nullptr, 0)) + 1, L'\0');
        name.resize(DragQueryFileW(drop, 0, name.data(), static_cast<UINT>(name.size())));
        for (int id : {IDC_SOURCE_PATH, IDC_DESTINATION_PATH}) {
            RECT edit{};
            GetWindowRect(GetDlgItem(dialog, id), &edit);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&edit), 2);
            if (!PtInRect(&edit, at)) continue;
            if (id == IDC_SOURCE_PATH) {
                TakeSourcePath(g_face, PathUnitsFromWide(name));
            } else {
                TakeDestinationPath(g_face, PathUnitsFromWide(name));
            }
        }
    }
    DragFinish(drop);
}

void RouteCommand(HWND dialog, int id, int notification) {
    switch (id) {
        case IDC_SOURCE_PATH:
        case IDC_DESTINATION_PATH:
            if (notification == EN_KILLFOCUS) FinishTyping(dialog, id);
            break;
        case IDOK:
            // Enter ends the typing in a path edit; elsewhere it is no command.
            if (g_face.FocusedControl() == IDC_SOURCE_PATH ||
                g_face.FocusedControl() == IDC_DESTINATION_PATH) {
                FinishTyping(dialog, g_face.FocusedControl());
            }
            break;
        default:
            RunDialogCommand(g_face, id);
            break;
    }
}

}  // namespace

Win32Face& MainDialogFace() {
    return g_face;
}

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            Initialise(dialog, reinterpret_cast<const std::string*>(lParam));
            return FALSE;
        case WM_COMMAND:
            // Whatever the notification, the id chooses the command; IDCANCEL (Esc) is none.
            RouteCommand(dialog, LOWORD(wParam), HIWORD(wParam));
            return FALSE;
        case kTakeTypedPath:
            TakeTypedPath(static_cast<int>(wParam));
            return TRUE;
        case WM_DROPFILES:
            TakeDroppedFile(dialog, reinterpret_cast<HDROP>(wParam));
            return TRUE;
        case WM_GETMINMAXINFO:
            // Never smaller than the template.
            if (g_templateWindow.cx > 0) {
                auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
                limits->ptMinTrackSize = {g_templateWindow.cx, g_templateWindow.cy};
            }
            return FALSE;
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) PlaceControls(dialog);
            return FALSE;
        case WM_DESTROY:
            if (g_linkFont != nullptr) {
                DeleteObject(g_linkFont);
                g_linkFont = nullptr;
            }
            // A later dialog of the same process places its own controls.
            g_placed.clear();
            g_templateWindow = {};
            g_face.ForgetTyping();
            return FALSE;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                // Refused, not passed on, while a search runs inside Start.
                if (!CloseCommandAllowed()) return TRUE;
                EndDialog(dialog, 0);
            }
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace vantrelo
