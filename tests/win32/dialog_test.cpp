// The real dialog under Wine, driven by its control identifiers with the messages a user's
// clicks send: the dialog runs on a thread of its own, as it would in vantrelo.exe, and the
// test posts commands to it and reads its controls.
#include <windows.h>

#include <commctrl.h>
#include <dlgs.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "core/globals.h"
#include "dialog/path_rules.h"
#include "dialog/window_anchors.h"
#include "support/native_path.h"
#include "support/temp_dir.h"
#include "tests/win32/window_finder.h"
#include "win32/main_dialog.h"
#include "win32/resource_ids.h"

namespace vantrelo::testing {
namespace {

// Made absolute before any test changes the working directory: a path from the root names
// the current drive, and the fixtures are on Wine's drive Z:.
const std::filesystem::path kFixtures =
    std::filesystem::absolute(std::filesystem::path(VANTRELO_FIXTURES) / "engine").make_preferred();

const char* const kCatalogue =
    "[BMP]\ntype=Graphics\nname=Windows Bitmap\nheader_0=42\nheader_1=4D\nsizeoffset=2\n"
    "[WAV]\ntype=Audio\nname=Wave sound\nheader_0=52\nheader_1=49\nheader_2=46\n"
    "header_3=46\nsizeoffset=4\nsizeadd=8\n"
    "[AVI]\ntype=Video\nname=Video clip\nheader_0=52\nheader_1=49\nheader_2=46\n"
    "header_3=46\nheader_8=41\nheader_9=56\nsizeoffset=4\n"
    "[PCX]\ntype=graphics\nname=Lower-case type\nheader_0=0A\nheader_1=05\n"
    "[XYZ]\ntype=Archive\nname=Something else\nheader_0=FE\nheader_1=FD\nheader_2=FC\n";

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    for (int waited = 0; waited < timeoutMs; waited += 5) {
        if (done()) return true;
        Sleep(5);
    }
    return done();
}

class DialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
        g_instance = GetModuleHandleW(nullptr);
        g_sourcePath[0] = 0;
        g_destinationPath[0] = 0;
        g_stopRequested = 0;
        g_filesFound = 0;
        WriteText(dir / "Vantrelo.ini", kCatalogue);
        // Not in the ANSI code page: the wide forms all the way, the folder chooser included.
        destination = dir.path() / std::filesystem::path(u8"out-\u65E5\u672C-\u0394");
        std::filesystem::create_directory(destination);
        SetCurrentDirectoryW(dir.path().c_str());
        thread_ = std::thread([] {
            DialogBoxParamW(g_instance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, MainDialogProc, 0);
        });
        dialog = WaitForDialog(GetCurrentProcessId(), L"Vantrelo 1.5");
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(dialog) != FALSE; }));
    }

    void TearDown() override {
        // A failed test may leave a chooser or a message box open over the dialog.
        WaitUntil(
            [&] {
                for (HWND w : DialogWindows(GetCurrentProcessId(), L"")) {
                    PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
                    PostMessageW(w, WM_COMMAND, IDOK, 0);
                }
                g_stopRequested = 1;
                if (dialog != nullptr && IsWindow(dialog)) {
                    PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
                }
                Sleep(50);
                return dialog == nullptr || !IsWindow(dialog);
            },
            10000);
        if (thread_.joinable()) thread_.join();
        SetCurrentDirectoryW(dir.path().root_path().c_str());
    }

    HWND Control(int id) const { return GetDlgItem(dialog, id); }

    // What a click on the control sends to the dialog.
    void Click(int id) {
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(Control(id)));
    }

    // Waits for the message box the dialog shows, checks its texts and presses OK.
    void ExpectMessage(const std::wstring& title, const std::wstring& text,
                       const std::function<void()>& whileShown = {}) {
        HWND box = nullptr;
        ASSERT_TRUE(WaitUntil([&] {
            for (HWND w : DialogWindows(GetCurrentProcessId(), title)) {
                if (w != dialog && GetWindow(w, GW_OWNER) == dialog) box = w;
            }
            return box != nullptr;
        })) << "no message box titled "
            << std::string(title.begin(), title.end());
        EXPECT_EQ(MessageBoxText(box), text);
        if (whileShown) whileShown();
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
    }

    int Rows() {
        return static_cast<int>(SendMessageW(Control(IDC_FORMAT_LIST), LVM_GETITEMCOUNT, 0, 0));
    }
    bool Selected(int row) {
        return SendMessageW(Control(IDC_FORMAT_LIST), LVM_GETITEMSTATE, static_cast<WPARAM>(row),
                            LVIS_SELECTED) != 0;
    }
    std::vector<bool> Selection() {
        std::vector<bool> rows;
        for (int row = 0; row < Rows(); ++row) rows.push_back(Selected(row));
        return rows;
    }
    // The posted command has run once the selection reads as expected.
    void ClickAndExpectSelection(int id, const std::vector<bool>& expected) {
        Click(id);
        EXPECT_TRUE(WaitUntil([&] { return Selection() == expected; })) << "command " << id;
    }

    std::wstring CueBanner(int id) {
        wchar_t text[128] = {};
        SendMessageW(Control(id), EM_GETCUEBANNER, reinterpret_cast<WPARAM>(text), 128);
        return text;
    }

    // The width the last column must have: its base width, or the room the list has beside
    // the others.
    LRESULT LastColumnFills() {
        HWND list = Control(IDC_FORMAT_LIST);
        RECT client{};
        GetClientRect(list, &client);
        const LRESULT others = SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0) +
                               SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0);
        return std::max<LRESULT>(221, client.right - others);
    }

    // Where the control lies in the dialog's client area.
    RECT PlaceOf(int id) {
        RECT at{};
        GetWindowRect(Control(id), &at);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&at), 2);
        return at;
    }

    // Selects the folder in the folder chooser until done() holds, and has held for a tenth of
    // a second: the chooser's own first selection may still come after the one asked for.
    bool SelectUntil(HWND folders, const std::wstring& folder, const std::function<bool()>& done) {
        int polls = 0;
        int held = 0;
        return WaitUntil([&] {
            if (polls++ % 40 == 0) {
                SendMessageW(folders, BFFM_SETSELECTIONW, TRUE,
                             reinterpret_cast<LPARAM>(folder.c_str()));
            }
            held = done() ? held + 1 : 0;
            return held > 20;
        });
    }

    // The visible dialog window of the process other than the main one (a chooser), or null.
    HWND WaitForOtherDialog() {
        HWND other = nullptr;
        WaitUntil([&] {
            for (HWND w : DialogWindows(GetCurrentProcessId(), L"")) {
                if (w != dialog && IsWindowVisible(w)) other = w;
            }
            return other != nullptr;
        });
        return other;
    }

    int TextWidth(int id) {
        HWND control = Control(id);
        const std::wstring text = WindowText(control);
        HDC context = GetDC(control);
        HGDIOBJ previous = SelectObject(
            context, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
        SIZE extent{};
        GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &extent);
        SelectObject(context, previous);
        ReleaseDC(control, context);
        return extent.cx;
    }

    // The colour the edit is drawn on, at the top of its client area, above its text.
    COLORREF EditBackground(int id) {
        HWND edit = Control(id);
        RedrawWindow(edit, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        RECT client{};
        GetClientRect(edit, &client);
        HDC context = GetDC(edit);
        const COLORREF colour = GetPixel(context, client.right - 2, 0);
        ReleaseDC(edit, context);
        return colour;
    }

    // The edit's whole text is selected.
    bool AllSelected(int id) {
        DWORD first = 0;
        DWORD end = 0;
        SendMessageW(Control(id), EM_GETSEL, reinterpret_cast<WPARAM>(&first),
                     reinterpret_cast<LPARAM>(&end));
        return first == 0 && end == static_cast<DWORD>(GetWindowTextLengthW(Control(id)));
    }

    HWND Focused() {
        GUITHREADINFO gui{sizeof gui};
        GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui);
        return gui.hwndFocus;
    }

    // What a user's typing does: the focus comes to the edit, its text changes, then the
    // focus leaves it.
    void Type(int id, const std::wstring& text) {
        PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(id)), TRUE);
        ASSERT_TRUE(WaitUntil([&] { return Focused() == Control(id); }));
        SendMessageW(Control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SendMessageW(Control(id), EM_SETMODIFY, TRUE, 0);
        PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(IDC_START)), TRUE);
    }

    // What the shell sends when one file is dropped on the control.
    void Drop(int id, const std::filesystem::path& file) {
        const std::wstring name = file.wstring();
        const std::size_t bytes = sizeof(DROPFILES) + (name.size() + 2) * sizeof(wchar_t);
        HGLOBAL memory = GlobalAlloc(GHND, bytes);
        auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
        drop->pFiles = sizeof(DROPFILES);
        const RECT at = PlaceOf(id);
        drop->pt = {(at.left + at.right) / 2, (at.top + at.bottom) / 2};
        drop->fNC = FALSE;
        drop->fWide = TRUE;
        std::copy(name.begin(), name.end(),
                  reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(drop) + sizeof(DROPFILES)));
        GlobalUnlock(memory);
        PostMessageW(dialog, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    }

    bool Idle() {
        for (int id :
             {IDC_BROWSE_SOURCE, IDC_BROWSE_DESTINATION, IDC_SELECT_ALL, IDC_SELECT_NONE,
              IDC_GRAPHICS_ONLY, IDC_AUDIO_ONLY, IDC_VIDEO_ONLY, IDC_FORMAT_LIST, IDC_START}) {
            if (!IsWindowEnabled(Control(id))) return false;
        }
        return g_scanRunning == 0 && !IsWindowVisible(Control(IDC_CANCEL_SEARCH)) &&
               ControlText(dialog, IDC_STATUS) == L"Ready..." &&
               SendMessageW(Control(IDC_PROGRESS), PBM_GETPOS, 0, 0) == 0 &&
               (GetMenuState(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) ==
                   0 &&
               g_stopRequested == 0;
    }

    // Everything a search locks is locked, Cancel shown, Close greyed and refused.
    void ExpectSearching() {
        EXPECT_EQ(g_scanRunning, 1);
        for (int id :
             {IDC_BROWSE_SOURCE, IDC_BROWSE_DESTINATION, IDC_SELECT_ALL, IDC_SELECT_NONE,
              IDC_GRAPHICS_ONLY, IDC_AUDIO_ONLY, IDC_VIDEO_ONLY, IDC_FORMAT_LIST, IDC_START}) {
            EXPECT_FALSE(IsWindowEnabled(Control(id))) << id;
        }
        EXPECT_TRUE(IsWindowVisible(Control(IDC_CANCEL_SEARCH)));
        EXPECT_TRUE(IsWindowEnabled(Control(IDC_CANCEL_SEARCH)));
        EXPECT_NE(GetMenuState(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED,
                  0u);
        SendMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_TRUE(IsWindow(dialog));
        EXPECT_EQ(g_scanRunning, 1);
    }

    void UsePaths(const std::filesystem::path& source) {
        ASSERT_TRUE(StorePathUnits(source, g_sourcePath));
        ASSERT_TRUE(StorePathUnits(destination, g_destinationPath));
    }

    TempDir dir;
    std::filesystem::path destination;
    HWND dialog = nullptr;

  private:
    std::thread thread_;
};

struct ControlCase {
    int id;
    const wchar_t* className;
    const wchar_t* text;  // nullptr: not compared
    DWORD style;          // the whole style as the template gives it
};

TEST_F(DialogTest, TheTemplatesControlsAndTheirFirstState) {
    const LONG dialogStyle = GetWindowLongW(dialog, GWL_STYLE);
    for (DWORD bit :
         {DWORD{WS_POPUP}, DWORD{WS_CAPTION}, DWORD{WS_SYSMENU}, DWORD{WS_MINIMIZEBOX}}) {
        EXPECT_EQ(static_cast<DWORD>(dialogStyle) & bit, bit);
    }
    // It may be made larger.
    EXPECT_NE(dialogStyle & WS_MAXIMIZEBOX, 0);
    EXPECT_NE(dialogStyle & WS_THICKFRAME, 0);
    // The edits take typing, and show their prompts while empty.
    const ControlCase cases[] = {
        {IDC_SOURCE_PATH, L"Edit", L"", 0x50810080 & ~WS_BORDER},
        {IDC_DESTINATION_PATH, L"Edit", L"", 0x50810080 & ~WS_BORDER},
        {IDC_BROWSE_SOURCE, L"Button", L"&Browse", 0x50010000},
        {IDC_BROWSE_DESTINATION, L"Button", L"B&rowse", 0x50010000},
        {IDC_BY_KIND, L"Button", L"Sort the files into folders by &kind (jpg/File0001.jpg)",
         0x50010003},
        {IDC_START, L"Button", L"&Start searching", 0x50010000},
        {IDC_WEB_LINK, L"Static", L"Open the README", 0x50020100},
        {IDC_STATUS, L"Static", L"Ready...", 0x50020000},
        {IDC_PROGRESS, L"msctls_progress32", nullptr, 0x50800000 & ~WS_BORDER},
        {IDC_LOGO, L"Static", nullptr, 0x5000000E},
        {IDC_FORMAT_LIST, L"SysListView32", nullptr, 0x50818049 & ~WS_BORDER},
        {IDC_SELECT_ALL, L"Button", L"Select &all", 0x50010000},
        {IDC_SELECT_NONE, L"Button", L"Select &none", 0x50010000},
        {IDC_GRAPHICS_ONLY, L"Button", L"&Graphics only", 0x50010000},
        {IDC_AUDIO_ONLY, L"Button", L"A&udio only", 0x50010000},
        {IDC_VIDEO_ONLY, L"Button", L"&Video only", 0x50010000},
        {IDC_CANCEL_SEARCH, L"Button", L"&Cancel", 0x40010000},
        {IDC_DECOMPRESS, L"Button", L"Search &inside compressed files", 0x50010003},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.id);
        HWND control = Control(c.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(_wcsicmp(ClassOf(control).c_str(), c.className), 0);
        if (c.text != nullptr) EXPECT_EQ(WindowText(control), c.text);
        // The bits the template sets are all there (the system may add its own). A border
        // of the plain template becomes the sunken 3-D edge.
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE)) & c.style, c.style);
        if (c.id == IDC_SOURCE_PATH || c.id == IDC_DESTINATION_PATH || c.id == IDC_FORMAT_LIST) {
            EXPECT_TRUE((GetWindowLongW(control, GWL_STYLE) & WS_BORDER) != 0 ||
                        (GetWindowLongW(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0);
        }
    }
    for (int id : {IDC_SOURCE_PATH, IDC_DESTINATION_PATH}) {
        EXPECT_EQ(GetWindowLongW(Control(id), GWL_STYLE) & ES_READONLY, 0);
    }
    // The search inside compressed data is off unless the program was started with it.
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_DECOMPRESS), BST_UNCHECKED);
    EXPECT_EQ(CueBanner(IDC_SOURCE_PATH), L"File to scan:");
    EXPECT_EQ(CueBanner(IDC_DESTINATION_PATH), L"Destination directory for ripped files:");
    EXPECT_EQ(SendMessageW(Control(IDC_PROGRESS), PBM_GETRANGE, FALSE, 0), 100);
    EXPECT_EQ(SendMessageW(Control(IDC_PROGRESS), PBM_GETPOS, 0, 0), 0);

    HWND list = Control(IDC_FORMAT_LIST);
    EXPECT_EQ(SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & 0x10023, 0x10023);
    // Wine's screen is 96 dpi: the columns' base widths, the last one taking the room left.
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), 90);
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0), 90);
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 2, 0), LastColumnFills());
    auto images =
        reinterpret_cast<HIMAGELIST>(SendMessageW(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(images), 4);

    // Row i is catalogue entry i, with its category's picture: the type compares exactly.
    ASSERT_EQ(Rows(), 5);
    const int expectedImage[] = {0, 1, 2, 3, 3};
    const wchar_t* const extensions[] = {L"BMP", L"WAV", L"AVI", L"PCX", L"XYZ"};
    for (int row = 0; row < 5; ++row) {
        wchar_t text[64] = {};
        LVITEMW item{};
        item.mask = LVIF_IMAGE | LVIF_TEXT;
        item.iItem = row;
        item.pszText = text;
        item.cchTextMax = 64;
        ASSERT_TRUE(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        EXPECT_EQ(item.iImage, expectedImage[row]) << row;
        EXPECT_EQ(std::wstring(text), extensions[row]);
    }
}

TEST_F(DialogTest, TheListCommandsSetTheWholeSelectionAndKeepTheFocusMark) {
    HWND list = Control(IDC_FORMAT_LIST);
    LVITEMW focus{};
    focus.stateMask = LVIS_FOCUSED;
    focus.state = LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&focus));
    ClickAndExpectSelection(IDC_SELECT_ALL, {true, true, true, true, true});
    ClickAndExpectSelection(IDC_GRAPHICS_ONLY, {true, false, false, false, false});
    ClickAndExpectSelection(IDC_AUDIO_ONLY, {false, true, false, false, false});
    ClickAndExpectSelection(IDC_VIDEO_ONLY, {false, false, true, false, false});
    ClickAndExpectSelection(IDC_SELECT_NONE, {false, false, false, false, false});
    EXPECT_NE(SendMessageW(list, LVM_GETITEMSTATE, 1, LVIS_FOCUSED), 0);
    GUITHREADINFO gui{sizeof gui};
    ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui));
    EXPECT_EQ(gui.hwndFocus, list);
}

TEST_F(DialogTest, StartSaysWhatIsMissing) {
    Click(IDC_START);
    ExpectMessage(L"Error", L"Browse source file and destination directory first.");
    WriteBytes(dir / "source.bin", Bytes(100, 0));
    ASSERT_TRUE(StorePathUnits(dir / "source.bin", g_sourcePath));
    Click(IDC_START);  // one path is not enough
    ExpectMessage(L"Error", L"Browse source file and destination directory first.");
    UsePaths(dir / "source.bin");
    ClickAndExpectSelection(IDC_VIDEO_ONLY, {false, false, true, false, false});
    ClickAndExpectSelection(IDC_SELECT_NONE, {false, false, false, false, false});
    Click(IDC_START);
    ExpectMessage(L"Error", L"Select minimum one file format in the list.");
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(std::filesystem::is_empty(destination));
}

TEST_F(DialogTest, TheChoosersFillThePathsAndASearchReportsItsCount) {
    // The file chooser: its name field takes the path, and OK confirms it.
    const std::filesystem::path source = kFixtures / "sample.tar";
    Click(IDC_BROWSE_SOURCE);
    HWND chooser = WaitForDialog(GetCurrentProcessId(), L"Select source file");
    ASSERT_NE(chooser, nullptr);
    PostMessageW(chooser, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(chooser); }));
    EXPECT_EQ(g_sourcePath[0], 0);  // cancelled: nothing changes
    EXPECT_EQ(ControlText(dialog, IDC_SOURCE_PATH), L"");
    // The search inside compressed data is off unless the program was started with it.
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_DECOMPRESS), BST_UNCHECKED);
    EXPECT_EQ(CueBanner(IDC_SOURCE_PATH), L"File to scan:");
    Click(IDC_BROWSE_SOURCE);
    chooser = WaitForDialog(GetCurrentProcessId(), L"Select source file");
    ASSERT_NE(chooser, nullptr);
    HWND name = GetDlgItem(chooser, cmb13);
    if (name == nullptr) name = GetDlgItem(chooser, edt1);
    ASSERT_NE(name, nullptr);
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(source.c_str()));
    PostMessageW(chooser, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(chooser); }));
    EXPECT_EQ(ControlText(dialog, IDC_SOURCE_PATH), source.wstring());
    EXPECT_EQ(std::wstring(reinterpret_cast<wchar_t*>(g_sourcePath)), source.wstring());

    // The folder chooser: OK only for a directory, through the callback.
    Click(IDC_BROWSE_DESTINATION);
    HWND folders = WaitForOtherDialog();
    ASSERT_NE(folders, nullptr);
    ASSERT_TRUE(SelectUntil(folders, destination.wstring(),
                            [&] { return IsWindowEnabled(GetDlgItem(folders, IDOK)) != FALSE; }));
    PostMessageW(folders, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(folders); }));
    EXPECT_EQ(ControlText(dialog, IDC_DESTINATION_PATH), destination.wstring());

    ClickAndExpectSelection(IDC_SELECT_ALL, {true, true, true, true, true});
    Click(IDC_START);
    // The report comes while the dialog is still locked.
    ExpectMessage(L"Vantrelo", L"Operation finished.\nFound: 3 file(s).",
                  [&] { ExpectSearching(); });
    EXPECT_TRUE(WaitUntil([&] { return Idle(); }));
    EXPECT_EQ(ListNames(destination),
              (std::vector<std::string>{"File0001.bmp", "File0001.wav", "File0002.bmp"}));
    EXPECT_EQ(ReadBytes(destination / "File0001.wav"), ReadBytes(kFixtures / "tone.wav"));
}

TEST_F(DialogTest, TheFolderRuleTakesOnlyDirectories) {
    WriteText(dir / "file.txt", "x");
    auto check = [](const std::filesystem::path& path) {
        const std::wstring& wide = path.native();
        return CheckDestinationPath(PathUnits(wide.begin(), wide.end()));
    };
    EXPECT_EQ(check(destination), "");
    EXPECT_EQ(check(dir / "file.txt"), "The destination is not a directory.");
    EXPECT_EQ(check(dir / "missing"), "The destination directory does not exist.");
}

// The folder chooser keeps OK disabled on a folder of a disc, and says why above the
// folders; run_windows_tests.sh makes R: a CD drive of this Wine prefix.
TEST_F(DialogTest, TheFolderChooserSaysWhyItRefusesAFolderOnADisc) {
    if (GetDriveTypeW(L"R:\\") != DRIVE_CDROM) GTEST_SKIP() << "R: is no CD drive here";
    const std::wstring onDisc = L"R:\\photos";
    const std::string refusal =
        "The destination directory is on a CD or DVD, which cannot be written to. Choose a "
        "directory on another disk.";
    EXPECT_EQ(CheckDestinationPath(PathUnits(onDisc.begin(), onDisc.end())), refusal);
    Click(IDC_BROWSE_DESTINATION);
    HWND folders = WaitForOtherDialog();
    ASSERT_NE(folders, nullptr);
    auto instructionSays = [&](const std::wstring& text) {
        struct Search {
            const std::wstring* text;
            bool found;
        } search{&text, false};
        EnumChildWindows(
            folders,
            [](HWND child, LPARAM data) -> BOOL {
                auto* s = reinterpret_cast<Search*>(data);
                if (_wcsicmp(ClassOf(child).c_str(), L"Static") == 0 &&
                    WindowText(child) == *s->text) {
                    s->found = true;
                }
                return !s->found;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    };
    HWND ok = GetDlgItem(folders, IDOK);
    EXPECT_TRUE(SelectUntil(folders, onDisc, [&] {
        return instructionSays(std::wstring(refusal.begin(), refusal.end())) &&
               !IsWindowEnabled(ok);
    }));
    EXPECT_TRUE(SelectUntil(folders, destination.wstring(), [&] {
        return instructionSays(L"Select destination directory") && IsWindowEnabled(ok);
    }));
    PostMessageW(folders, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(folders); }));
    EXPECT_EQ(g_destinationPath[0], 0);
}

// A path typed into an edit, or a file dropped on it, passes the checks a chosen one does.
TEST_F(DialogTest, TypedAndDroppedPathsAreTakenAsChosenOnes) {
    const std::filesystem::path source = kFixtures / "sample.tar";
    Type(IDC_SOURCE_PATH, L"  " + source.wstring() + L" ");
    ASSERT_TRUE(WaitUntil([&] {
        return std::wstring(reinterpret_cast<wchar_t*>(g_sourcePath)) == source.wstring();
    }));
    EXPECT_EQ(ControlText(dialog, IDC_SOURCE_PATH), source.wstring());

    // A directory where the file belongs: refused, said why, and the file stays in use; the
    // typed path stays in the edit, selected and focused, to be mended.
    Type(IDC_SOURCE_PATH, dir.path().wstring());
    ExpectMessage(L"Error", L"The file to scan is a directory; choose a file.");
    EXPECT_TRUE(WaitUntil([&] { return Focused() == Control(IDC_SOURCE_PATH); }));
    EXPECT_EQ(ControlText(dialog, IDC_SOURCE_PATH), dir.path().wstring());
    EXPECT_TRUE(AllSelected(IDC_SOURCE_PATH));
    EXPECT_EQ(std::wstring(reinterpret_cast<wchar_t*>(g_sourcePath)), source.wstring());
    // Start checks it again: refused, and no search.
    ClickAndExpectSelection(IDC_SELECT_ALL, {true, true, true, true, true});
    Click(IDC_START);
    ExpectMessage(L"Error", L"The file to scan is a directory; choose a file.");
    // Typed back as it was, nothing is refused (the search below runs).
    Type(IDC_SOURCE_PATH, source.wstring());

    // Dropped on the destination: a file is refused (and shown), a folder taken.
    Drop(IDC_DESTINATION_PATH, source);
    ExpectMessage(L"Error", L"The destination is not a directory.");
    EXPECT_EQ(g_destinationPath[0], 0);
    EXPECT_TRUE(
        WaitUntil([&] { return ControlText(dialog, IDC_DESTINATION_PATH) == source.wstring(); }));
    Drop(IDC_DESTINATION_PATH, destination);
    ASSERT_TRUE(WaitUntil([&] {
        return std::wstring(reinterpret_cast<wchar_t*>(g_destinationPath)) == destination.wstring();
    }));
    EXPECT_EQ(ControlText(dialog, IDC_DESTINATION_PATH), destination.wstring());

    // A path typed and left by a click on Start is the one the search uses.
    std::filesystem::create_directory(dir / "second");
    Type(IDC_DESTINATION_PATH, (dir / "second").wstring());
    Click(IDC_START);
    ExpectMessage(L"Vantrelo", L"Operation finished.\nFound: 3 file(s).");
    EXPECT_TRUE(WaitUntil([&] { return Idle(); }));
    EXPECT_EQ(ListNames(dir / "second").size(), 3u);
    EXPECT_TRUE(std::filesystem::is_empty(destination));
}

// The link label opens the README beside the program; this program has none beside it, and
// the dialog says where it belongs.
TEST_F(DialogTest, TheLinkLabelSaysWhereTheReadmeBelongsWhenItIsMissing) {
    wchar_t program[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, program, MAX_PATH), 0u);
    const std::filesystem::path readme =
        std::filesystem::path(program).parent_path() / "README.txt";
    ASSERT_FALSE(std::filesystem::exists(readme));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_WEB_LINK, STN_CLICKED),
                 reinterpret_cast<LPARAM>(Control(IDC_WEB_LINK)));
    ExpectMessage(L"Error", L"The README that comes with the program is not there: it belongs at " +
                                readme.wstring() + L".");
    EXPECT_TRUE(Idle());
}

// Made larger, the dialog lets the list grow and moves the buttons along; its last column
// takes the room. It cannot be made smaller than the template.
TEST_F(DialogTest, TheWindowGrowsAndTheListWithIt) {
    RECT window{};
    GetWindowRect(dialog, &window);
    const RECT list = PlaceOf(IDC_FORMAT_LIST);
    const RECT selectAll = PlaceOf(IDC_SELECT_ALL);
    const RECT start = PlaceOf(IDC_START);
    const RECT progress = PlaceOf(IDC_PROGRESS);
    const int wider = 200;
    const int taller = 150;
    SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left + wider,
                 window.bottom - window.top + taller, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(WaitUntil([&] { return PlaceOf(IDC_FORMAT_LIST).right == list.right + wider; }));
    const RECT grown = PlaceOf(IDC_FORMAT_LIST);
    EXPECT_EQ(grown.left, list.left);
    EXPECT_EQ(grown.bottom, list.bottom + taller);
    EXPECT_EQ(PlaceOf(IDC_SELECT_ALL).left, selectAll.left + wider);
    EXPECT_EQ(PlaceOf(IDC_SELECT_ALL).top, selectAll.top);
    EXPECT_EQ(PlaceOf(IDC_START).top, start.top + taller);
    EXPECT_EQ(PlaceOf(IDC_START).left, start.left);
    EXPECT_EQ(PlaceOf(IDC_PROGRESS).right, progress.right + wider);
    EXPECT_EQ(SendMessageW(Control(IDC_FORMAT_LIST), LVM_GETCOLUMNWIDTH, 2, 0), LastColumnFills());
    EXPECT_GT(SendMessageW(Control(IDC_FORMAT_LIST), LVM_GETCOLUMNWIDTH, 2, 0), 221);

    MINMAXINFO limits{};
    SendMessageW(dialog, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, window.right - window.left);
    EXPECT_EQ(limits.ptMinTrackSize.y, window.bottom - window.top);
}

TEST_F(DialogTest, CancelStopsTheSearchCloseIsRefusedAndTheNextSearchStartsAfresh) {
    // Sixteen gibibytes of holes, far more than the search gets through before Cancel.
    const std::filesystem::path source = dir / "huge.bin";
    WriteBytes(source, {0x42, 0x4D, 8, 0, 0, 0, 1, 2});
    ASSERT_TRUE(ResizeFile(source, 16ULL << 30));
    UsePaths(source);
    ClickAndExpectSelection(IDC_SELECT_ALL, {true, true, true, true, true});
    const RECT progressAtStart = PlaceOf(IDC_PROGRESS);
    Click(IDC_START);
    ASSERT_TRUE(WaitUntil([&] { return g_scanRunning == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(destination / "File0001.bmp"); }));
    ExpectSearching();
    // One read for the five kinds, with the files found so far and, soon, the time left;
    // the keyboard is on Cancel. The status line shows its text whole, the progress bar
    // giving way.
    const std::wstring searching = L"Searching 5 kinds of files... 1 found, ";
    ASSERT_TRUE(WaitUntil([&] {
        const std::wstring status = ControlText(dialog, IDC_STATUS);
        return status.rfind(searching, 0) == 0 && status.size() > searching.size() + 5 &&
               status.substr(status.size() - 5) == L" left";
    })) << std::string(searching.begin(), searching.end());
    EXPECT_GE(PlaceOf(IDC_STATUS).right - PlaceOf(IDC_STATUS).left, TextWidth(IDC_STATUS));
    EXPECT_LT(PlaceOf(IDC_STATUS).right, PlaceOf(IDC_PROGRESS).left);
    EXPECT_EQ(PlaceOf(IDC_PROGRESS).right, progressAtStart.right);
    EXPECT_EQ(Focused(), Control(IDC_CANCEL_SEARCH));
    // The edits take no typing, and are drawn so.
    EXPECT_NE(GetWindowLongW(Control(IDC_SOURCE_PATH), GWL_STYLE) & ES_READONLY, 0);
    EXPECT_EQ(EditBackground(IDC_SOURCE_PATH), GetSysColor(COLOR_BTNFACE));
    EXPECT_NE(EditBackground(IDC_SOURCE_PATH), GetSysColor(COLOR_WINDOW));
    Click(IDC_CANCEL_SEARCH);
    ExpectMessage(L"Vantrelo", L"Stopped.\nFound: 1 file(s).");
    EXPECT_TRUE(WaitUntil([&] { return Idle(); }));
    EXPECT_EQ(ListNames(destination), std::vector<std::string>{"File0001.bmp"});
    EXPECT_EQ(Focused(), Control(IDC_START));
    EXPECT_EQ(GetWindowLongW(Control(IDC_SOURCE_PATH), GWL_STYLE) & ES_READONLY, 0);
    EXPECT_EQ(EditBackground(IDC_SOURCE_PATH), GetSysColor(COLOR_WINDOW));

    // A whole search shows its bar full with its report.
    std::filesystem::remove(destination / "File0001.bmp");
    UsePaths(kFixtures / "sample.tar");
    Click(IDC_START);
    ExpectMessage(L"Vantrelo", L"Operation finished.\nFound: 3 file(s).", [&] {
        EXPECT_EQ(SendMessageW(Control(IDC_PROGRESS), PBM_GETPOS, 0, 0), 100);
        EXPECT_EQ(ControlText(dialog, IDC_STATUS), L"Searching 5 kinds of files... 3 found");
    });
    EXPECT_TRUE(WaitUntil([&] { return Idle(); }));

    // Idle again, Close ends the dialog.
    SendMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
}

// vantrelo.exe itself: the catalogue beside it is found from any working directory, and
// without one it says so with no window and ends.
class ProgramTest : public ::testing::Test {
  protected:
    PROCESS_INFORMATION Start(const std::filesystem::path& program,
                              const std::wstring& arguments = L"") {
        std::wstring line = L"\"" + program.wstring() + L"\"" + arguments;
        STARTUPINFOW start{};
        start.cb = sizeof start;
        PROCESS_INFORMATION process{};
        std::filesystem::create_directory(dir / "elsewhere");
        EXPECT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   (dir / "elsewhere").c_str(), &start, &process));
        return process;
    }
    DWORD Ended(PROCESS_INFORMATION process) {
        DWORD code = 99;
        if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) {
            TerminateProcess(process.hProcess, 99);
        }
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        return code;
    }
    TempDir dir;
};

TEST_F(ProgramTest, TheCatalogueBesideTheProgramIsFoundAndItsAbsenceEndsTheProgram) {
    std::filesystem::create_directory(dir / "bin");
    const std::filesystem::path program = dir / "bin" / "vantrelo.exe";
    std::filesystem::copy_file(VANTRELO_GUI, program);
    WriteText(dir / "bin" / "Vantrelo.ini", kCatalogue);
    PROCESS_INFORMATION process = Start(program);
    HWND dialog = WaitForDialog(process.dwProcessId, L"Vantrelo 1.5");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(dialog) != FALSE; }));
    EXPECT_EQ(SendMessageW(GetDlgItem(dialog, IDC_FORMAT_LIST), LVM_GETITEMCOUNT, 0, 0), 5);
    // Enter and Esc are no command: the dialog stays.
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    Sleep(200);
    EXPECT_TRUE(IsWindow(dialog));
    PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(Ended(process), 0u);

    std::filesystem::remove(dir / "bin" / "Vantrelo.ini");
    process = Start(program);
    HWND box = WaitForDialog(process.dwProcessId, L"Error");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box), L"Couldn't load file 'Vantrelo.ini'.");
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
    EXPECT_TRUE(DialogWindows(process.dwProcessId, L"Vantrelo 1.5").empty() ||
                !IsWindowVisible(DialogWindows(process.dwProcessId, L"Vantrelo 1.5").front()));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(Ended(process), 0u);
}

// --catalogue FILE, relative to where the program was started, in place of any other.
TEST_F(ProgramTest, TheCatalogueNamedOnTheCommandLineIsRead) {
    std::filesystem::create_directory(dir / "bin");
    const std::filesystem::path program = dir / "bin" / "vantrelo.exe";
    std::filesystem::copy_file(VANTRELO_GUI, program);
    WriteText(dir / "bin" / "Vantrelo.ini", kCatalogue);
    std::filesystem::create_directory(dir / "elsewhere");
    WriteText(dir / "elsewhere" / "mine.ini",
              "[ONE]\ntype=Other\nname=First\nheader_0=01\n[TWO]\ntype=Other\nname=Second\n"
              "header_0=02\n");
    PROCESS_INFORMATION process = Start(program, L" --catalogue mine.ini");
    HWND dialog = WaitForDialog(process.dwProcessId, L"Vantrelo 1.5");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(dialog) != FALSE; }));
    EXPECT_EQ(SendMessageW(GetDlgItem(dialog, IDC_FORMAT_LIST), LVM_GETITEMCOUNT, 0, 0), 2);
    PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(Ended(process), 0u);

    // Anything else on the command line is refused with the usage.
    process = Start(program, L" --what");
    HWND box = WaitForDialog(process.dwProcessId, L"Vantrelo");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box), L"Usage: vantrelo [--catalogue FILE] [--decompress]");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(Ended(process), 2u);
}

}  // namespace
}  // namespace vantrelo::testing
