// The dialog's commands: which of the logic's functions each control's command runs. Both
// faces route their buttons and the link label through this one table.
#pragma once

#include "dialog/dialog_face.h"

namespace vantrelo {

struct DialogCommand {
    int id;
    void (*run)(DialogFace& face);
    // The command uses the paths: one still being typed is taken first, and its refusal
    // stops the command.
    bool usesPaths;
};

// Every control that has a command, in template order.
inline constexpr int kDialogCommandCount = 10;
extern const DialogCommand kDialogCommands[kDialogCommandCount];

// The control's command; nothing for a control without one (the ids of Enter and Esc
// among them).
void RunDialogCommand(DialogFace& face, int id);

}  // namespace vantrelo
