// The program's one window: the controls of the template, its initialisation, the routing
// of its commands, and its Close, Esc and Enter handling.
#pragma once

#include <QDialog>

#include "catalogue/load_format_definitions.h"
#include "ui/dialog_template.h"
#include "ui/qt_host.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace vantrelo {

class MainDialog : public QDialog {
    Q_OBJECT

  public:
    // Builds the window and runs its initialisation, which ends with loading the
    // catalogue; when that fails the window has ended before it was ever shown.
    explicit MainDialog(const char* cataloguePath = kCatalogueFileName);

    // The control with the given identifier (IDC_...), or null.
    QWidget* Control(int id) const;
    QPushButton* Button(int id) const;
    QLineEdit* PathEdit(int id) const;
    QLabel* StatusLine() const;
    QProgressBar* ProgressBar() const;
    QTableWidget* FormatList() const;

    QtHost& host() { return host_; }

    // Ends the modal run with result; also before the run has begun.
    void EndDialog(int result);
    bool HasEnded() const { return ended_; }

    // The window's Close command (title bar button, Alt+F4): greyed while a search runs.
    void SetCloseCommandEnabled(bool enabled);

    // Enter and Esc must not end the window: only Close does.
    void accept() override {}
    void reject() override {}

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void CreateControls();
    void InitialiseMainDialog(const char* cataloguePath);
    void RouteCommands();

    QWidget* controls_[kDialogControlCount] = {};
    QtHost host_;
    bool ended_ = false;
};

// Runs the main window modally until it is closed.
int RunMainDialog();

}  // namespace vantrelo
