// The two Browse buttons: the file to scan and the directory that receives what is found.
#pragma once

#include <QFileDialog>

#include "ui/destination_rule.h"

namespace vantrelo {

class MainDialog;

// Command of IDC_BROWSE_SOURCE: a confirmed choice replaces g_sourcePath and the edit's
// text; Cancel changes nothing.
void BrowseSourceFile(MainDialog& dialog);
// Command of IDC_BROWSE_DESTINATION, the same for g_destinationPath.
void BrowseDestinationDirectory(MainDialog& dialog);

// Only existing files can be confirmed; a symbolic link is taken as the file itself.
void SetUpSourceChooser(QFileDialog& chooser);

// Lets the user confirm only what BrowseFolderAccepts allows: an existing directory that is
// not on an optical disc.
class DestinationChooser : public QFileDialog {
    Q_OBJECT

  public:
    explicit DestinationChooser(QWidget* owner, const char* mountInfoPath = kMountInfoPath);

    void accept() override;

  private:
    const char* mountInfoPath_;
};

}  // namespace vantrelo
