// The two choosers of the Browse buttons: the file to scan and the directory that receives
// what is found.
#pragma once

#include <QFileDialog>

#include "dialog/path_rules.h"

namespace vantrelo {

// Only existing files can be confirmed; a symbolic link is taken as the file itself. It
// opens at current (the previous choice of this run), or before any in the user's home.
void SetUpSourceChooser(QFileDialog& chooser, const QString& current = {});

// Lets the user confirm only what CheckDestinationPath takes: an existing directory that is
// not on an optical disc; for anything else it says why and stays open.
class DestinationChooser : public QFileDialog {
    Q_OBJECT

  public:
    explicit DestinationChooser(QWidget* owner, const QString& current = {},
                                const char* mountInfoPath = kMountInfoPath);

    void accept() override;

  private:
    const char* mountInfoPath_;
};

}  // namespace vantrelo
