/*
 * Builds the main window from the control table and is the window that the dialog logic and the
 * engine act on through ids, texts and row numbers. The constructor creates the controls, connects
 * their signals and then initialises them; the later steps look up widgets that the first has
 * made. Clicks and given paths go out to free functions that receive the dialog itself. Row i of
 * the table has its widget in controls_[i] and its template rectangle in places_[i], and lookup
 * and layout rely on this match. RunMainDialog creates the window and runs it modally.
 */
#include "ui/main_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QUrl>
#include <QWindow>
#include <filesystem>
#include <string>

#include "catalogue/catalogue_location.h"
#include "core/globals.h"
#include "core/messages.h"
#include "dialog/column_scale.h"
#include "dialog/dialog_commands.h"
#include "dialog/dialog_initialisation.h"
#include "dialog/dialog_texts.h"
#include "dialog/documentation.h"
#include "dialog/path_entry.h"
#include "dialog/path_rules.h"
#include "dialog/run_control.h"
#include "ui/choosers.h"
#include "ui/link_label.h"
#include "ui/path_field.h"
#include "ui/qt_path_text.h"
#include "ui/resource_images.h"
#include "ui/ui_seam.h"

namespace vantrelo {
namespace {

// A title bar with the window menu, Minimise, Maximise and Close: the window may be made
// larger than the template, never smaller.
constexpr Qt::WindowFlags kWindowFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;

QLabel* NewPicture(const QIcon& image, QSize size, QWidget* parent) {
    auto* picture = new QLabel(parent);
    // Asks for the pixmap at the label's pixel ratio, so that the picture stays sharp on a scaled
    // screen.
    picture->setPixmap(image.pixmap(size, picture->devicePixelRatioF()));
    return picture;
}

// Returns a widget owned by parent, so the caller deletes nothing. A new ControlKind used in the
// table needs a case here, because CreateControls uses the result without testing it for nullptr.
QWidget* CreateControl(const DialogControl& control, QWidget* parent) {
    const QString text = QString::fromUtf8(control.text);
    switch (control.kind) {
        case ControlKind::GroupBox:
            return new QGroupBox(text, parent);
        case ControlKind::Edit:
            return new PathField(parent);
        case ControlKind::PushButton: {
            // No button is the default: Enter presses only the focused one.
            auto* button = new QPushButton(text, parent);
            button->setAutoDefault(false);
            return button;
        }
        case ControlKind::Text:
            return new QLabel(text, parent);
        case ControlKind::Link:
            return new LinkLabel(QString::fromUtf8(kDocumentationLink), parent);
        case ControlKind::Progress: {
            auto* progress = new QProgressBar(parent);
            progress->setTextVisible(false);
            return progress;
        }
        // Pictures keep their own size at the control's place, as pictures in dialog
        // templates always have.
        case ControlKind::Logo:
            return NewPicture(LogoImage(), kLogoSize, parent);
        case ControlKind::Folder:
            return NewPicture(FolderIcon(), kFolderIconSize, parent);
        case ControlKind::List:
            return new QTableWidget(0, kColumnCount, parent);
        case ControlKind::CheckBox:
            return new QCheckBox(text, parent);
    }
    return nullptr;
}

// A plain report list in the desktop's colours: grid lines, whole rows selected, any number
// of them, no sorting and no editing.
void SetUpFormatListLook(QTableWidget* list) {
    list->setShowGrid(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSortingEnabled(false);
    // With this off, Tab leaves the list for the next control instead of moving from cell to cell.
    list->setTabKeyNavigation(false);
    list->setWordWrap(false);
    list->setCornerButtonEnabled(false);
    list->setIconSize(kListImageSize);
    list->verticalHeader()->hide();
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A row is as high as the taller of text line and image, plus 4 pixels: a text height of 17
    // and an image height of 16, for example, give 21.
    list->verticalHeader()->setDefaultSectionSize(
        qMax(list->fontMetrics().height(), kListImageSize.height()) + 4);
    QHeaderView* header = list->horizontalHeader();
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    // FitLastColumn sets the last width itself, so Qt's own stretching has to stay off.
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

}  // namespace

MainDialog::MainDialog(const char* cataloguePath) : QDialog(nullptr, kWindowFlags) {
    setObjectName(QStringLiteral("IDD_MAIN"));
    setWindowTitle(QString::fromLatin1(kDialogCaption));
    CreateControls();
    RouteCommands();
    InitialiseMainDialog(cataloguePath);
}

// Opens at the template's size, which is also the least it may have.
void MainDialog::CreateControls() {
    const BaseUnits base = DialogBaseUnits(font());
    templateSize_ = DialogSizeInPixels(base);
    setMinimumSize(templateSize_);
    resize(templateSize_);
    QWidget* previousTabStop = nullptr;
    for (int i = 0; i < kDialogControlCount; ++i) {
        const DialogControl& control = kDialogControls[i];
        QWidget* widget = CreateControl(control, this);
        widget->setObjectName(QString::fromLatin1(control.objectName));
        QRect place = DialogUnitsToPixels(control.place, base);
        // The stored rectangle gets the picture's pixel size as well, because PlaceControls later
        // lays the widget out again from places_.
        if (control.kind == ControlKind::Logo) place.setSize(kLogoSize);
        if (control.kind == ControlKind::Folder) place.setSize(kFolderIconSize);
        places_[i] = place;
        widget->setGeometry(place);
        widget->setFocusPolicy(control.tabStop ? Qt::StrongFocus : Qt::NoFocus);
        if (control.tabStop) {
            // Chains each tab stop to the one before it, which makes Tab follow the table and pass
            // over the controls in between.
            if (previousTabStop != nullptr) setTabOrder(previousTabStop, widget);
            previousTabStop = widget;
        }
        if (!control.visible) widget->hide();
        controls_[i] = widget;
    }
}

// The face's part of the initialisation; the logic's comes last, with the catalogue.
void MainDialog::InitialiseMainDialog(const char* cataloguePath) {
    setWindowIcon(ProgramIcon());

    // Qt's logical dpi: 96 on most screens, since Qt scales by the device pixel ratio.
    const QScreen* display = screen();
    const int dpi = display != nullptr ? qRound(display->logicalDotsPerInchX()) : 96;
    // Set before the column widths below are computed, and read again whenever FitLastColumn runs.
    g_columnScale = ColumnScaleForDpi(dpi);

    // The link names the file it opens when the mouse rests on it.
    Control(IDC_WEB_LINK)->setCursor(Qt::PointingHandCursor);
    const std::filesystem::path readme = FindDocumentation(NativePath(ProgramDirectory()));
    if (!readme.empty()) {
        Control(IDC_WEB_LINK)->setToolTip(TextFromPathUnits(PathUnitsOf(readme)));
    }

    QTableWidget* list = FormatList();
    SetUpFormatListLook(list);
    QStringList titles;
    for (const char* title : kColumnTitles) titles << QString::fromLatin1(title);
    list->setHorizontalHeaderLabels(titles);
    for (int column = 0; column < kColumnCount; ++column) {
        list->setColumnWidth(column, ScaledColumnWidth(g_columnScale, kColumnBaseWidths[column]));
    }
    // The last column takes what the list has to spare, whenever its room changes.
    listViewport_ = list->viewport();
    // The viewport is watched and not the list, because its width also changes when the vertical
    // scroll bar comes or goes.
    listViewport_->installEventFilter(this);

    // One image per category, in category order.
    rowImages_ = CategoryIcons();

    // The qualified name reaches the free function of the dialog's logic; unqualified, it would
    // find this method, which does not take these arguments.
    vantrelo::InitialiseMainDialog(*this, cataloguePath);
    // Gives the last column its width even if the viewport has had no resize event yet.
    FitLastColumn();
}

// Each id in kDialogCommands has to belong to a link or a push button of the control table:
// whatever is not a LinkLabel is taken for a button without a further test. The lambdas hold id by
// value, since the loop's variable is gone by the time of a click.
void MainDialog::RouteCommands() {
    for (const DialogCommand& command : kDialogCommands) {
        const int id = command.id;
        if (auto* link = qobject_cast<LinkLabel*>(Control(id))) {
            connect(link, &LinkLabel::clicked, this, [this, id] { RunDialogCommand(*this, id); });
        } else {
            connect(Button(id), &QPushButton::clicked, this,
                    [this, id] { RunDialogCommand(*this, id); });
        }
    }
    connect(PathFieldOf(IDC_SOURCE_PATH), &PathField::pathGiven, this,
            [this](const QString& path) { TakeSourcePath(*this, PathUnitsFromText(path)); });
    connect(PathFieldOf(IDC_DESTINATION_PATH), &PathField::pathGiven, this,
            [this](const QString& path) { TakeDestinationPath(*this, PathUnitsFromText(path)); });
}

// Searches the table in order and returns the first match. IDC_NONE is shared by frames and
// pictures, so it would give the first of them, the source group box. An unknown id gives nullptr,
// which callers such as SetControlEnabled do not test for, so they need an id from the table.
QWidget* MainDialog::Control(int id) const {
    for (int i = 0; i < kDialogControlCount; ++i) {
        if (kDialogControls[i].id == id) return controls_[i];
    }
    return nullptr;
}

// Like the typed lookups below, gives nullptr when the control is of another class as well as when
// the id is unknown.
QPushButton* MainDialog::Button(int id) const {
    return qobject_cast<QPushButton*>(Control(id));
}
QLineEdit* MainDialog::PathEdit(int id) const {
    return qobject_cast<QLineEdit*>(Control(id));
}

PathField* MainDialog::PathFieldOf(int id) const {
    return qobject_cast<PathField*>(Control(id));
}
QLabel* MainDialog::StatusLine() const {
    return qobject_cast<QLabel*>(Control(IDC_STATUS));
}

QProgressBar* MainDialog::ProgressBar() const {
    return qobject_cast<QProgressBar*>(Control(IDC_PROGRESS));
}

QTableWidget* MainDialog::FormatList() const {
    return qobject_cast<QTableWidget*>(Control(IDC_FORMAT_LIST));
}

void MainDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    PlaceControls();
}

// Computes each place afresh from the template rectangle and the window's growth over the
// template, never from the current geometry, so repeated resizing adds up no error. All places are
// worked out first and applied together at the end, which lets the status line and the progress
// bar be adjusted in between.
void MainDialog::PlaceControls() {
    // A resize can arrive before the controls exist; a null first entry stands for that state.
    if (controls_[0] == nullptr) return;
    const QSize extra = size() - templateSize_;
    ControlPlace places[kDialogControlCount];
    int status = 0;
    int progress = 0;
    for (int i = 0; i < kDialogControlCount; ++i) {
        const QRect& at = places_[i];
        places[i] = FollowWindow({at.x(), at.y(), at.width(), at.height()}, kTemplateAnchors[i],
                                 extra.width(), extra.height());
        if (kDialogControls[i].id == IDC_STATUS) status = i;
        if (kDialogControls[i].id == IDC_PROGRESS) progress = i;
    }
    // A status text longer than the template's line is shown whole.
    const QLabel* line = StatusLine();
    // The width asked for is the text's own, the margin on both sides and 2 pixels to spare: a
    // text of 120 pixels with no margin asks for 122.
    FitStatusLine(places[status], places[progress],
                  line->fontMetrics().horizontalAdvance(line->text()) + line->margin() * 2 + 2);
    for (int i = 0; i < kDialogControlCount; ++i) {
        controls_[i]->setGeometry(places[i].x, places[i].y, places[i].width, places[i].height);
    }
}

bool MainDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only observes the resize and then hands the event on, so that the viewport still processes
    // it.
    if (event->type() == QEvent::Resize && watched == listViewport_) FitLastColumn();
    return QDialog::eventFilter(watched, event);
}

// Sums the present widths of the other columns, so a column the user has dragged wider counts as
// it now is. LastColumnWidth then gets the last column's scaled base width, the viewport's width
// and that sum.
void MainDialog::FitLastColumn() {
    QTableWidget* list = FormatList();
    const int last = kColumnCount - 1;
    int others = 0;
    for (int column = 0; column < last; ++column) others += list->columnWidth(column);
    list->setColumnWidth(last,
                         LastColumnWidth(ScaledColumnWidth(g_columnScale, kColumnBaseWidths[last]),
                                         list->viewport()->width(), others));
}

// The engine's window.

void MainDialog::ShowMessage(const char* text, const char* title, MessageIcon icon,
                             MessageOwner owner) {
    ShowMessageBox(owner == MessageOwner::Dialog ? this : nullptr, QString::fromUtf8(text),
                   QString::fromUtf8(title), icon);
}

void MainDialog::SetStatusText(const char* text) {
    StatusLine()->setText(QString::fromUtf8(text));
    // The text's width decides how much room the status line needs, so the controls are placed
    // again after each change of text.
    PlaceControls();
}

void MainDialog::SetProgress(int percent) {
    ProgressBar()->setValue(percent);
}

// Everything waiting: input, Cancel's click, repaints of the status line and the bar.
void MainDialog::PumpMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int MainDialog::ListRowCount() {
    return FormatList()->rowCount();
}

// A row number outside the list counts as not selected.
bool MainDialog::IsRowSelected(int row) {
    QTableWidget* list = FormatList();
    if (row < 0 || row >= list->rowCount()) return false;
    return list->selectionModel()->isRowSelected(row, QModelIndex());
}

void MainDialog::InsertListRow(int row, const char* extension, FormatCategory category,
                               const char* type, const char* name) {
    QTableWidget* list = FormatList();
    // An index out of range appends: with 5 rows, both -1 and 9 become 5.
    if (row < 0 || row > list->rowCount()) row = list->rowCount();
    list->insertRow(row);
    auto* first = new QTableWidgetItem(QString::fromUtf8(extension));
    const int image = static_cast<int>(category);
    // A category without an image leaves the row without an icon and is no error.
    if (image >= 0 && image < rowImages_.size()) first->setIcon(rowImages_.at(image));
    list->setItem(row, 0, first);
    list->setItem(row, 1, new QTableWidgetItem(QString::fromUtf8(type)));
    list->setItem(row, 2, new QTableWidgetItem(QString::fromUtf8(name)));
}

void MainDialog::EndDialog(int result) {
    // Records an end that comes before exec(); done() alone would not keep a later exec() from
    // opening the window.
    ended_ = true;
    QDialog::done(result);
}

// What the dialog's logic asks of the window.

void MainDialog::SetControlEnabled(int id, bool enabled) {
    Control(id)->setEnabled(enabled);
}

void MainDialog::SetControlShown(int id, bool shown) {
    Control(id)->setVisible(shown);
}

// An id that is not a check box reads as unchecked, and SetChecked ignores it.
bool MainDialog::IsChecked(int id) {
    auto* box = qobject_cast<QCheckBox*>(Control(id));
    return box != nullptr && box->isChecked();
}

void MainDialog::SetChecked(int id, bool checked) {
    if (auto* box = qobject_cast<QCheckBox*>(Control(id))) box->setChecked(checked);
}

void MainDialog::SetFocusTo(int id) {
    Control(id)->setFocus(Qt::OtherFocusReason);
}

// Returns 0 when no control with an id of its own has the focus. focusWidget() remembers the
// window's focused child even while another window is active.
int MainDialog::FocusedControl() {
    QWidget* focused = focusWidget();
    for (int i = 0; i < kDialogControlCount; ++i) {
        if (controls_[i] == focused && kDialogControls[i].id != IDC_NONE) {
            return kDialogControls[i].id;
        }
    }
    return 0;
}

// The prompt stands in the empty edit, so that a typed path need not replace it first.
void MainDialog::ShowPath(int id, const PathUnits& path, const char* prompt) {
    QLineEdit* edit = PathEdit(id);
    // Set with a path present too, so that the prompt appears once the user clears the edit.
    edit->setPlaceholderText(QString::fromUtf8(prompt));
    edit->setText(TextFromPathUnits(path));
}

// Unmodified, so that leaving the edit does not hand the same path on again.
void MainDialog::ShowRefusedPath(int id, const PathUnits& path) {
    QLineEdit* edit = PathEdit(id);
    edit->setText(TextFromPathUnits(path));
    edit->setModified(false);
    edit->setFocus(Qt::OtherFocusReason);
    // Selected whole, so that the next typed character replaces the refused path.
    edit->selectAll();
}

// Passes an empty optional on unchanged, which keeps having nothing to hand over distinct from an
// empty path.
std::optional<PathUnits> MainDialog::TypedPathNotTaken(int id) {
    const std::optional<QString> typed = PathFieldOf(id)->TakeTypedPath();
    if (!typed) return std::nullopt;
    return PathUnitsFromText(*typed);
}

void MainDialog::SetPathsEditable(bool editable) {
    PathFieldOf(IDC_SOURCE_PATH)->SetTakesTyping(editable);
    PathFieldOf(IDC_DESTINATION_PATH)->SetTakesTyping(editable);
}

void MainDialog::ResetProgress() {
    // This range makes the percent given to SetProgress the bar's value as it stands; QProgressBar
    // ignores values outside it.
    ProgressBar()->setRange(0, 100);
    ProgressBar()->setValue(0);
}

// Re-creating the window would hide it and so end its modal run.
void MainDialog::SetCloseCommandEnabled(bool enabled) {
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowCloseButtonHint, enabled);
    // overrideWindowFlags() only records the flags in the widget, so the native window, if there
    // is one yet, gets them in a call of its own. closeEvent does not depend on the button's state
    // and asks CloseCommandAllowed() itself.
    overrideWindowFlags(flags);
    if (QWindow* window = windowHandle()) window->setFlags(flags);
}

void MainDialog::SetRowSelected(int row, bool selected) {
    QTableWidget* list = FormatList();
    // The Rows flag widens the index of one cell to its whole row, and Select or Deselect leaves
    // the other rows as they were.
    list->selectionModel()->select(
        list->model()->index(row, 0),
        (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
            QItemSelectionModel::Rows);
}

int MainDialog::SelectedRowCount() {
    return static_cast<int>(FormatList()->selectionModel()->selectedRows().size());
}

std::optional<PathUnits> MainDialog::ChooseSourceFile(const PathUnits& current) {
    QFileDialog chooser(this);
    SetUpSourceChooser(chooser, TextFromPathUnits(current));
    const std::optional<QString> chosen = RunChooser(chooser);
    // No choice is passed on as an empty optional, so the caller can tell it from a chosen path.
    if (!chosen) return std::nullopt;
    return PathUnitsFromText(*chosen);
}

// Runs as the source's chooser does, but with DestinationChooser, whose accept() checks the
// directory before it closes.
std::optional<PathUnits> MainDialog::ChooseDestinationDirectory(const PathUnits& current) {
    DestinationChooser chooser(this, TextFromPathUnits(current));
    const std::optional<QString> chosen = RunChooser(chooser);
    if (!chosen) return std::nullopt;
    return PathUnitsFromText(*chosen);
}

bool MainDialog::ShowReport(const char* text) {
    return ShowMessageBox(this, QString::fromUtf8(text), QString::fromLatin1(kTitleProgram),
                          MessageIcon::Information, QString::fromUtf8(kOpenDestination));
}

void MainDialog::OpenLocalPath(const PathUnits& path) {
    // fromLocalFile() keeps characters such as # and ? part of the path, where an address parsed
    // from text would give them a meaning.
    vantrelo::OpenWebAddress(QUrl::fromLocalFile(TextFromPathUnits(path)));
}

PathUnits MainDialog::ProgramDirectory() {
    return PathUnitsFromText(QCoreApplication::applicationDirPath());
}

// Closing under a running search would end the window while the engine still reports to it.
void MainDialog::closeEvent(QCloseEvent* event) {
    if (!CloseCommandAllowed()) {
        // An ignored close event leaves the window open and the modal run going.
        event->ignore();
        return;
    }
    // Ends the dialog here with result 0, without QDialog's own close handler, which would reject
    // it.
    EndDialog(0);
    event->accept();
}

// Esc and Enter end dialogs by default; here Esc does nothing, and Enter presses the focused
// button, if a button has the focus, and otherwise does nothing.
void MainDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
                // A button that was disabled or hidden while it had the focus is not pressed.
                if (button->isEnabled() && button->isVisible()) button->click();
            }
            event->accept();
            return;
        default:
            // Goes straight to QWidget's handler, past QDialog's, which has its own treatment of
            // closing and default-button keys.
            QWidget::keyPressEvent(event);
    }
}

int RunMainDialog(const std::string& cataloguePath) {
    // Start-up made the program's directory the working one.
    const std::string catalogue = FindCatalogue(cataloguePath, kCatalogueFileName);
    // catalogue is declared before the dialog and so outlives it, which keeps the pointer from
    // c_str() valid throughout.
    MainDialog dialog(catalogue.c_str());
    // The dialog can have ended during its construction; exec() would then show a window whose run
    // is already over. The result is 0 either way, as the dialog's own result is not used.
    if (dialog.HasEnded()) return 0;
    dialog.exec();
    return 0;
}

}  // namespace vantrelo
