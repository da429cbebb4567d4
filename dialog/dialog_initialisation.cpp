#include "dialog/dialog_initialisation.h"

#include <cstdio>
#include <string>
#include <vector>

#include "catalogue/catalogue_check.h"
#include "catalogue/load_format_definitions.h"
#include "core/globals.h"
#include "core/messages.h"
#include "dialog/control_ids.h"
#include "dialog/dialog_texts.h"
#include "dialog/free_space.h"
#include "dialog/path_entry.h"
#include "dialog/run_control.h"

namespace vantrelo {

// The catalogue comes last, once the list can take its rows.
void InitialiseMainDialog(DialogFace& face, const char* cataloguePath) {
    ShowPathsInUse(face);
    g_scanRunning = 0;
    face.SetStatusText(kStatusReady);
    face.ResetProgress();
    face.SetControlEnabled(IDC_FREE_SPACE_ONLY, FreeSpaceOffered());
    face.SetChecked(IDC_DECOMPRESS, SearchInsideCompressedAtStart());
    // What no catalogue can be read from (a folder, a pipe, one too large) is said with the
    // loader's message, as the command line says it; a pipe is never opened.
    std::string why = WhyNoCatalogueIsRead(cataloguePath);
    if (!why.empty()) {
        why[0] = static_cast<char>(why[0] - 'a' + 'A');
        const std::string message = CouldNotLoadMessage(cataloguePath) + "\n\n" + why + ".";
        face.ShowMessage(message.c_str(), kTitleError, MessageIcon::Error, MessageOwner::None);
        face.EndDialog(0);
        return;
    }
    LoadFormatDefinitions(face, cataloguePath);
    // Said until the first search ends; a catalogue that did not load ended the window.
    const CatalogueOverflow overflow = LastCatalogueOverflow();
    const std::vector<std::string> notes = LastCatalogueNotes();
    if (overflow.leftOut > 0) {
        char status[160];
        std::snprintf(status, sizeof status, kCatalogueOverflow, overflow.kept, overflow.leftOut,
                      overflow.firstLeftOut.c_str());
        face.SetStatusText(status);
    } else if (notes.size() == 1) {
        face.SetStatusText(notes[0].c_str());
    } else if (notes.size() > 1) {
        char status[320];
        std::snprintf(status, sizeof status, kCatalogueNotes, notes[0].c_str(), notes.size() - 1);
        face.SetStatusText(status);
    }
}

}  // namespace vantrelo
