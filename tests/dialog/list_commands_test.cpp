// The five selection buttons through a face that draws nothing, each by its control's
// command as both faces route it: the whole selection set by the exact type text, and the
// focus on the list afterwards.
#include <gtest/gtest.h>

#include "dialog/dialog_commands.h"
#include "dialog/list_commands.h"
#include "tests/dialog/dialog_fixture.h"

namespace vantrelo::testing {
namespace {

using ListCommandsTest = DialogTest;

TEST_F(ListCommandsTest, EachCommandSetsTheWholeSelectionAndFocusesTheList) {
    Open(kMixedCatalogue);
    ASSERT_EQ(face.rows.size(), 7u);
    struct Case {
        int command;
        std::vector<int> before;
        std::vector<int> after;
    };
    const Case cases[] = {
        {IDC_SELECT_ALL, {2}, {0, 1, 2, 3, 4, 5, 6}},
        {IDC_SELECT_NONE, {0, 1, 2, 3, 4, 5, 6}, {}},
        // Only the exact text: not "graphics", not "Graphics files".
        {IDC_GRAPHICS_ONLY, {1, 5}, {0}},
        {IDC_AUDIO_ONLY, {0, 6}, {1, 5}},
        {IDC_VIDEO_ONLY, {}, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        face.SelectOnly({});
        for (int row : c.before) face.rows[static_cast<std::size_t>(row)].selected = true;
        face.focus = IDC_BROWSE_SOURCE;
        RunDialogCommand(face, c.command);
        EXPECT_EQ(face.Selected(), c.after);
        EXPECT_EQ(face.focus, IDC_FORMAT_LIST);
    }
}

TEST_F(ListCommandsTest, OnAnEmptyListOnlyTheFocusMoves) {
    Open("; no kinds\n");
    for (void (*command)(DialogFace&) : {SelectAllRows, SelectNoRows}) {
        face.focus = IDC_START;
        command(face);
        EXPECT_TRUE(face.rows.empty());
        EXPECT_EQ(face.focus, IDC_FORMAT_LIST);
    }
    face.focus = IDC_START;
    SelectRowsOfType(face, "Video");
    EXPECT_EQ(face.focus, IDC_FORMAT_LIST);
}

}  // namespace
}  // namespace vantrelo::testing
