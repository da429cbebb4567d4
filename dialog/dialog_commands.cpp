/*
 * Ties each control's identifier to the function it runs and looks the identifier up in that
 * table. The first matching row is the one that runs, so an identifier belongs there once.
 */
#include "dialog/dialog_commands.h"

#include "dialog/control_ids.h"
#include "dialog/documentation.h"
#include "dialog/list_commands.h"
#include "dialog/path_entry.h"
#include "dialog/run_control.h"

namespace vantrelo {

// The lambdas capture nothing, which lets them convert to the plain function pointer in
// DialogCommand.
const DialogCommand kDialogCommands[kDialogCommandCount] = {
    {IDC_BROWSE_SOURCE, BrowseSourceFile, true},
    {IDC_BROWSE_DESTINATION, BrowseDestinationDirectory, true},
    {IDC_START, StartSearching, true},
    {IDC_WEB_LINK, OpenDocumentation, false},
    {IDC_SELECT_ALL, SelectAllRows, false},
    {IDC_SELECT_NONE, SelectNoRows, false},
    {IDC_GRAPHICS_ONLY, [](DialogFace& face) { SelectRowsOfType(face, "Graphics"); }, false},
    {IDC_AUDIO_ONLY, [](DialogFace& face) { SelectRowsOfType(face, "Audio"); }, false},
    {IDC_VIDEO_ONLY, [](DialogFace& face) { SelectRowsOfType(face, "Video"); }, false},
    {IDC_CANCEL_SEARCH, CancelSearching, false},
};

void RunDialogCommand(DialogFace& face, int id) {
    for (const DialogCommand& command : kDialogCommands) {
        if (command.id != id) continue;
        // Tested before run, so that a browse or a search works with the path just typed and not
        // the one before it.
        if (command.usesPaths && !TakeUnfinishedTyping(face)) return;
        command.run(face);
        return;
    }
}

}  // namespace vantrelo
