#include "ui/main_dialog.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QUrl>
#include <QWindow>
#include <string>

#include "catalogue/catalogue_location.h"
#include "core/globals.h"
#include "ui/choosers.h"
#include "ui/column_scale.h"
#include "ui/link_label.h"
#include "ui/list_commands.h"
#include "ui/resource_images.h"
#include "ui/run_control.h"
#include "ui/ui_texts.h"

namespace vantrelo {
namespace {

// A title bar with the window menu, Minimise and Close, and no Maximise: the layout is
// fixed in dialog units.
constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

// The address as people read it: no scheme, no trailing slash.
QString WebAddressText() {
    const QUrl address(QString::fromUtf8(kWebAddress));
    QString path = address.path();
    if (path == QLatin1String("/")) path.clear();
    return address.host().isEmpty() ? QString::fromUtf8(kWebAddress) : address.host() + path;
}

QLabel* NewPicture(const QIcon& image, QSize size, QWidget* parent) {
    auto* picture = new QLabel(parent);
    picture->setPixmap(image.pixmap(size, picture->devicePixelRatioF()));
    return picture;
}

QWidget* CreateControl(const DialogControl& control, QWidget* parent) {
    const QString text = QString::fromUtf8(control.text);
    switch (control.kind) {
        case ControlKind::GroupBox:
            return new QGroupBox(text, parent);
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(parent);
            edit->setReadOnly(true);
            return edit;
        }
        case ControlKind::PushButton: {
            // No button is the default: Enter presses only the focused one.
            auto* button = new QPushButton(text, parent);
            button->setAutoDefault(false);
            return button;
        }
        case ControlKind::Text:
            return new QLabel(text, parent);
        case ControlKind::Link: {
            auto* link = new LinkLabel(WebAddressText(), parent);
            link->setToolTip(QString::fromUtf8(kWebAddress));
            return link;
        }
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
    list->setTabKeyNavigation(false);
    list->setWordWrap(false);
    list->setCornerButtonEnabled(false);
    list->setIconSize(kListImageSize);
    list->verticalHeader()->hide();
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->verticalHeader()->setDefaultSectionSize(
        qMax(list->fontMetrics().height(), kListImageSize.height()) + 4);
    QHeaderView* header = list->horizontalHeader();
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

}  // namespace

MainDialog::MainDialog(const char* cataloguePath) : QDialog(nullptr, kWindowFlags), host_(*this) {
    setObjectName(QStringLiteral("IDD_MAIN"));
    setWindowTitle(QString::fromLatin1(kDialogCaption));
    CreateControls();
    RouteCommands();
    InitialiseMainDialog(cataloguePath);
}

void MainDialog::CreateControls() {
    const BaseUnits base = DialogBaseUnits(font());
    setFixedSize(DialogSizeInPixels(base));
    QWidget* previousTabStop = nullptr;
    for (int i = 0; i < kDialogControlCount; ++i) {
        const DialogControl& control = kDialogControls[i];
        QWidget* widget = CreateControl(control, this);
        widget->setObjectName(QString::fromLatin1(control.objectName));
        QRect place = DialogUnitsToPixels(control.place, base);
        if (control.kind == ControlKind::Logo) place.setSize(kLogoSize);
        if (control.kind == ControlKind::Folder) place.setSize(kFolderIconSize);
        widget->setGeometry(place);
        widget->setFocusPolicy(control.tabStop ? Qt::StrongFocus : Qt::NoFocus);
        if (control.tabStop) {
            if (previousTabStop != nullptr) setTabOrder(previousTabStop, widget);
            previousTabStop = widget;
        }
        if (!control.visible) widget->hide();
        controls_[i] = widget;
    }
}

// In this order: the catalogue comes last, once the list can take its rows.
void MainDialog::InitialiseMainDialog(const char* cataloguePath) {
    setWindowIcon(ProgramIcon());

    // Qt's logical dpi: 96 on most screens, since Qt scales by the device pixel ratio.
    const QScreen* display = screen();
    const int dpi = display != nullptr ? qRound(display->logicalDotsPerInchX()) : 96;
    g_columnScale = ColumnScaleForDpi(dpi);

    Control(IDC_WEB_LINK)->setCursor(Qt::PointingHandCursor);

    // Prompts in the path edits; the paths themselves stay empty until chosen.
    PathEdit(IDC_SOURCE_PATH)->setText(QString::fromLatin1(kSourcePrompt));
    PathEdit(IDC_DESTINATION_PATH)->setText(QString::fromLatin1(kDestinationPrompt));

    g_scanRunning = 0;
    StatusLine()->setText(QString::fromLatin1(kStatusReady));

    ProgressBar()->setRange(0, 100);
    ProgressBar()->setValue(0);

    QTableWidget* list = FormatList();
    SetUpFormatListLook(list);
    QStringList titles;
    for (const char* title : kColumnTitles) titles << QString::fromLatin1(title);
    list->setHorizontalHeaderLabels(titles);
    for (int column = 0; column < kColumnCount; ++column) {
        list->setColumnWidth(column, ScaledColumnWidth(g_columnScale, kColumnBaseWidths[column]));
    }

    // One image per category, in category order.
    host_.SetRowImages(CategoryIcons());

    // One row per kind, or, without a catalogue, the end of the window.
    LoadFormatDefinitions(host_, cataloguePath);
}

void MainDialog::RouteCommands() {
    auto route = [this](int id, auto handler) {
        connect(Button(id), &QPushButton::clicked, this, handler);
    };
    route(IDC_BROWSE_SOURCE, [this] { BrowseSourceFile(*this); });
    route(IDC_BROWSE_DESTINATION, [this] { BrowseDestinationDirectory(*this); });
    route(IDC_SELECT_ALL, [this] { SelectAllRows(*this); });
    route(IDC_SELECT_NONE, [this] { SelectNoRows(*this); });
    route(IDC_GRAPHICS_ONLY, [this] { SelectRowsOfType(*this, "Graphics"); });
    route(IDC_AUDIO_ONLY, [this] { SelectRowsOfType(*this, "Audio"); });
    route(IDC_VIDEO_ONLY, [this] { SelectRowsOfType(*this, "Video"); });
    route(IDC_START, [this] { StartSearching(*this); });
    route(IDC_CANCEL_SEARCH, [] { CancelSearching(); });
    connect(qobject_cast<LinkLabel*>(Control(IDC_WEB_LINK)), &LinkLabel::clicked, this,
            [] { OpenWebSite(); });
}

QWidget* MainDialog::Control(int id) const {
    for (int i = 0; i < kDialogControlCount; ++i) {
        if (kDialogControls[i].id == id) return controls_[i];
    }
    return nullptr;
}

QPushButton* MainDialog::Button(int id) const {
    return qobject_cast<QPushButton*>(Control(id));
}
QLineEdit* MainDialog::PathEdit(int id) const {
    return qobject_cast<QLineEdit*>(Control(id));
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

void MainDialog::EndDialog(int result) {
    ended_ = true;
    QDialog::done(result);
}

// Changes the hint on the live window, without re-creating it: re-creating would hide the
// window and so end its modal run.
void MainDialog::SetCloseCommandEnabled(bool enabled) {
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowCloseButtonHint, enabled);
    overrideWindowFlags(flags);
    if (QWindow* window = windowHandle()) window->setFlags(flags);
}

// Closing under a running search would end the window while the engine still reports to it.
void MainDialog::closeEvent(QCloseEvent* event) {
    if (g_scanRunning != 0) {
        event->ignore();
        return;
    }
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
                if (button->isEnabled() && button->isVisible()) button->click();
            }
            event->accept();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

int RunMainDialog() {
    // Start-up made the program's directory the working one.
    const std::string catalogue = ChooseCataloguePath(kCatalogueFileName);
    MainDialog dialog(catalogue.c_str());
    if (dialog.HasEnded()) return 0;
    dialog.exec();
    return 0;
}

}  // namespace vantrelo
