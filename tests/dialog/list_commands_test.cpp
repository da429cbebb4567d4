// The five selection buttons through a face that draws nothing: the whole selection set by
// the exact type text, and the focus on the list afterwards.
#include <gtest/gtest.h>

#include "dialog/list_commands.h"
#include "tests/dialog/dialog_fixture.h"

namespace vantrelo::testing {
namespace {

using ListCommandsTest = DialogTest;

TEST_F(ListCommandsTest, EachCommandSetsTheWholeSelectionAndFocusesTheList) {
    Open(kMixedCatalogue);
    ASSERT_EQ(face.rows.size(), 7u);
    struct Case {
        void (*command)(DialogFace&);
        std::vector<int> before;
        std::vector<int> after;
    };
    const Case cases[] = {
        {SelectAllRows, {2}, {0, 1, 2, 3, 4, 5, 6}},
        {SelectNoRows, {0, 1, 2, 3, 4, 5, 6}, {}},
        // Only the exact text: not "graphics", not "Graphics files".
        {[](DialogFace& f) { SelectRowsOfType(f, "Graphics"); }, {1, 5}, {0}},
        {[](DialogFace& f) { SelectRowsOfType(f, "Audio"); }, {0, 6}, {1, 5}},
        {[](DialogFace& f) { SelectRowsOfType(f, "Video"); }, {}, {4}},
    };
    for (const Case& c : cases) {
        face.SelectOnly({});
        for (int row : c.before) face.rows[static_cast<std::size_t>(row)].selected = true;
        face.focus = IDC_BROWSE_SOURCE;
        c.command(face);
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
