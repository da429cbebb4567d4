// The program's one window on Qt: it draws the controls of the template, lets the list and
// the frames grow with the window, and forwards every command to the dialog's logic
// (dialog/), which tells it what to show through the DialogFace it implements.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QList>

#include "catalogue/load_format_definitions.h"
#include "dialog/dialog_face.h"
#include "ui/dialog_template.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace vantrelo {

class PathField;

class MainDialog : public QDialog, public DialogFace {
    Q_OBJECT

  public:
    // Builds the window and runs its initialisation, which ends with loading the
    // catalogue; when that fails the window has ended before it was ever shown.
    explicit MainDialog(const char* cataloguePath = kCatalogueFileName);

    // The control with the given identifier (IDC_...), or null.
    QWidget* Control(int id) const;
    QPushButton* Button(int id) const;
    QLineEdit* PathEdit(int id) const;
    PathField* PathFieldOf(int id) const;
    QLabel* StatusLine() const;
    QProgressBar* ProgressBar() const;
    QTableWidget* FormatList() const;

    bool HasEnded() const { return ended_; }

    // Enter and Esc must not end the window: only Close does.
    void accept() override {}
    void reject() override {}

    // The engine's window.
    void ShowMessage(const char* text, const char* title, MessageIcon icon,
                     MessageOwner owner) override;
    void SetStatusText(const char* text) override;
    void SetProgress(int percent) override;
    void PumpMessages() override;
    int ListRowCount() override;
    bool IsRowSelected(int row) override;
    void InsertListRow(int row, const char* extension, FormatCategory category, const char* type,
                       const char* name) override;
    // Ends the modal run with result; also before the run has begun.
    void EndDialog(int result) override;

    // What the dialog's logic asks of the window.
    void SetControlEnabled(int id, bool enabled) override;
    void SetControlShown(int id, bool shown) override;
    bool IsChecked(int id) override;
    void SetChecked(int id, bool checked) override;
    void SetFocusTo(int id) override;
    int FocusedControl() override;
    void ShowPath(int id, const PathUnits& path, const char* prompt) override;
    void ShowRefusedPath(int id, const PathUnits& path) override;
    std::optional<PathUnits> TypedPathNotTaken(int id) override;
    void SetPathsEditable(bool editable) override;
    void ResetProgress() override;
    // Changes the hint on the live window, without re-creating it.
    void SetCloseCommandEnabled(bool enabled) override;
    void SetRowSelected(int row, bool selected) override;
    int SelectedRowCount() override;
    std::optional<PathUnits> ChooseSourceFile(const PathUnits& current) override;
    std::optional<PathUnits> ChooseDestinationDirectory(const PathUnits& current) override;
    bool ShowReport(const char* text) override;
    void OpenLocalPath(const PathUnits& path) override;
    PathUnits ProgramDirectory() override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CreateControls();
    void InitialiseMainDialog(const char* cataloguePath);
    void RouteCommands();
    void PlaceControls();
    void FitLastColumn();

    QWidget* controls_[kDialogControlCount] = {};
    // Each control's place at the template's size.
    QRect places_[kDialogControlCount];
    QSize templateSize_;
    QList<QIcon> rowImages_;
    // Watched for its resizes, which give the last column its width.
    QObject* listViewport_ = nullptr;
    bool ended_ = false;
};

// Runs the main window modally until it is closed, with the catalogue at cataloguePath (the
// one the programs look for when it is empty).
int RunMainDialog(const std::string& cataloguePath = {});

}  // namespace vantrelo
