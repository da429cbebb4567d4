// The main window as built from its template: controls, texts, places, tab order, the
// state after initialisation, the list and its selection commands, Esc, Enter and Close,
// the link label and the two choosers as the window uses them.
#include <QAbstractButton>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QTableWidget>
#include <QTest>

#include "catalogue/format_table.h"
#include "dialog/column_scale.h"
#include "engine/output_naming.h"
#include "tests/ui/ui_test_support.h"
#include "ui/link_label.h"
#include "ui/qt_path_text.h"
#include "ui/resource_images.h"
#include "ui/tools/dark_palette.h"

using namespace vantrelo;
using namespace vantrelo::testing;

namespace {

// Rows 0 to 6; the types differ from the three categories in case and length too.
const char* const kMixedCatalogue =
    "[BMP]\ntype=Graphics\nname=Windows Bitmap\nheader_0=42\nsizeoffset=2\n"
    "[WAV]\ntype=Audio\nname=Wave sound\nheader_0=52\nsizeoffset=4\n"
    "[GIF]\ntype=graphics\nname=Lower-case type\nheader_0=47\n"
    "[TGA]\ntype=Graphics files\nname=Longer type\nheader_0=00\n"
    "[AVI]\ntype=Video\nname=Video clip\nheader_0=52\nsizeoffset=4\n"
    "[MID]\ntype=Audio\nname=MIDI\nheader_0=4D\n"
    "[XYZ]\ntype=Data\nname=Something else\nheader_0=58\n";

// One control as the window must have it: its object name, its exact class as the meta-object
// spells it, namespace included, its text and its place in dialog units. A null text means that
// the text is not compared, whereas "" demands an empty one.
struct ExpectedControl {
    const char* name;
    const char* className;
    const char* text;
    DialogUnits place;
};

// The template, written out independently of the program's own table.
const ExpectedControl kTemplate[] = {
    {"SourceGroup", "QGroupBox", "Source and destination", {7, 3, 381, 76}},
    {"IDC_SOURCE_PATH", "vantrelo::PathField", "", {39, 23, 260, 14}},
    {"IDC_DESTINATION_PATH", "vantrelo::PathField", "", {39, 52, 260, 14}},
    {"IDC_BROWSE_SOURCE", "QPushButton", "&Browse", {308, 23, 70, 14}},
    {"IDC_BROWSE_DESTINATION", "QPushButton", "B&rowse", {308, 52, 70, 14}},
    {"IDC_BY_KIND",
     "QCheckBox",
     "Sort the files into folders by &kind (jpg/File0001.jpg)",
     {39, 68, 260, 10}},
    {"IDC_START", "QPushButton", "&Start searching", {7, 236, 89, 14}},
    {"IDC_WEB_LINK", "vantrelo::LinkLabel", "Open the README", {267, 242, 78, 8}},
    {"StatusGroup", "QGroupBox", "Status", {7, 194, 381, 30}},
    {"IDC_STATUS", "QLabel", "Ready...", {14, 207, 83, 8}},
    {"IDC_PROGRESS", "QProgressBar", nullptr, {102, 205, 275, 11}},
    {"IDC_LOGO", "QLabel", nullptr, {349, 235, 39, 15}},
    {"SourceFolderIcon", "QLabel", nullptr, {15, 20, 20, 20}},
    {"DestinationFolderIcon", "QLabel", nullptr, {15, 49, 20, 20}},
    {"FormatGroup", "QGroupBox", "File formats to search", {7, 85, 381, 104}},
    {"IDC_FORMAT_LIST", "QTableWidget", nullptr, {17, 100, 282, 80}},
    {"IDC_SELECT_ALL", "QPushButton", "Select &all", {308, 99, 70, 14}},
    {"IDC_SELECT_NONE", "QPushButton", "Select &none", {308, 116, 70, 14}},
    {"IDC_GRAPHICS_ONLY", "QPushButton", "&Graphics only", {308, 133, 70, 14}},
    {"IDC_AUDIO_ONLY", "QPushButton", "A&udio only", {308, 150, 70, 14}},
    {"IDC_VIDEO_ONLY", "QPushButton", "&Video only", {308, 167, 70, 14}},
    {"IDC_CANCEL_SEARCH", "QPushButton", "&Cancel", {101, 236, 89, 14}},
    {"IDC_DECOMPRESS", "QCheckBox", "Search &inside compressed files", {101, 238, 160, 10}},
    {"IDC_FREE_SPACE_ONLY", "QCheckBox", "&Free space only", {39, 39, 200, 10}},
};

// Qt keeps the visible text under a different getter for each kind of widget. Push buttons and
// check boxes both answer as QAbstractButton. A widget of none of these kinds, such as the table
// or the progress bar, gives an empty string.
QString ControlText(QWidget* widget) {
    if (auto* box = qobject_cast<QGroupBox*>(widget)) return box->title();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    return {};
}

// Goes through the rows from the top, so the result is in ascending order and can be compared with
// a written list whatever the order of selecting was. An empty table gives an empty list.
QList<int> SelectedRows(MainDialog& dialog) {
    QList<int> rows;
    for (int row = 0; row < dialog.FormatList()->rowCount(); ++row) {
        if (dialog.IsRowSelected(row)) rows << row;
    }
    return rows;
}

// Icons have no comparison of their own; drawn at the list's size and turned into images, they can
// be compared pixel by pixel.
QImage ImageOf(const QIcon& icon) {
    return icon.pixmap(kListImageSize).toImage();
}

}  // namespace

// Each test builds its own window, most of them on the small mixed catalogue, whose row numbers
// the expected selections and pictures go by. A row added or moved there shifts these numbers. The
// path buffers, the running flag and the column scale are globals that outlive a window.
class MainDialogTest : public QObject {
    Q_OBJECT

  private:
    // Shared by all test functions and removed with the test object. What one test writes here the
    // later ones find, so a name that a test needs to be absent, such as "missing", must not be
    // created by another.
    QTemporaryDir directory_;
    QString mixedCatalogue_;

  private slots:
    // Runs once, before the first test function; if it fails, Qt Test runs none of them, so they
    // can rely on the catalogue being there.
    void initTestCase() {
        QVERIFY(directory_.isValid());
        mixedCatalogue_ = directory_.filePath(QStringLiteral("mixed.ini"));
        QVERIFY(WriteAll(mixedCatalogue_, kMixedCatalogue));
    }
    // Qt Test calls this before each test function, as the path buffers are globals that an
    // earlier test may have filled.
    void init() { ResetSharedState(); }

    // Qt Test pairs this table with the function of the same name without "_data" and runs that
    // once for each row. Horizontal units are quarters of the base width and vertical ones eighths
    // of the base height, rounded to the nearest pixel with halves going up. For "edit" at 6 by
    // 13: 39 * 6 / 4 = 58.5 gives 59, 23 * 13 / 8 = 37.375 gives 37, and 14 * 13 / 8 = 22.75 gives
    // 23.
    void dialogUnitsBecomePixelsOfTheFont_data() {
        QTest::addColumn<int>("baseX");
        QTest::addColumn<int>("baseY");
        QTest::addColumn<QRect>("units");
        QTest::addColumn<QRect>("pixels");
        // 6 by 13 is the classic 8-point dialog font at 96 dpi.
        QTest::newRow("edit") << 6 << 13 << QRect(39, 23, 260, 14) << QRect(59, 37, 390, 23);
        QTest::newRow("list") << 6 << 13 << QRect(17, 100, 282, 80) << QRect(26, 163, 423, 130);
        // Two halves in one row: 242 * 14 / 8 = 423.5 gives 424 and 78 * 7 / 4 = 136.5 gives 137.
        // Cutting off the fraction would fail here.
        QTest::newRow("label") << 7 << 14 << QRect(267, 242, 78, 8) << QRect(467, 424, 137, 14);
        // The window's own size, rounded once down and once up: 395 * 7 / 4 = 691.25 gives 691,
        // 257 * 14 / 8 = 449.75 gives 450.
        QTest::newRow("window") << 7 << 14 << QRect(0, 0, 395, 257) << QRect(0, 0, 691, 450);
    }
    void dialogUnitsBecomePixelsOfTheFont() {
        QFETCH(int, baseX);
        QFETCH(int, baseY);
        QFETCH(QRect, units);
        QFETCH(QRect, pixels);
        // The table carries the four numbers as a QRect, a type Qt's meta-object system already
        // knows; here they become dialog units again.
        const DialogUnits place{units.x(), units.y(), units.width(), units.height()};
        QCOMPARE(DialogUnitsToPixels(place, {baseX, baseY}), pixels);
    }

    void controlsFollowTheTemplate() {
        // The byte array is a temporary that lives until the constructor has returned, so the
        // pointer is good for that call and no longer.
        MainDialog dialog(mixedCatalogue_.toLocal8Bit().constData());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Vantrelo " VANTRELO_VERSION));
        // The expected pixels are worked out from the font the window really has, so the test does
        // not depend on the fonts of the machine.
        const BaseUnits base = DialogBaseUnits(dialog.font());
        QVERIFY(base.x > 0 && base.y > 0);
        // It opens at the template's size, the least it may have.
        QCOMPARE(dialog.size(),
                 QSize(HorizontalUnitsToPixels(395, base), VerticalUnitsToPixels(257, base)));
        // The opening size is also the minimum, which the test of the growing window relies on
        // when it tries to go below it.
        QCOMPARE(dialog.minimumSize(), dialog.size());
        // As many as kTemplate has rows. Together with the search by name below, this shows that
        // the window has no control beyond the table; a new control needs a row there and a higher
        // number here. Only direct children count, which leaves out the inner widgets of the list
        // and requires the group boxes to be siblings of the controls they frame.
        QCOMPARE(dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(),
                 qsizetype{24});
        for (const ExpectedControl& expected : kTemplate) {
            auto* widget = dialog.findChild<QWidget*>(QString::fromLatin1(expected.name));
            QVERIFY2(widget != nullptr, expected.name);
            // The class name must match exactly: a plain QLineEdit in the place of a PathField
            // would fail, although both can be cast to QLineEdit.
            QCOMPARE(widget->metaObject()->className(), expected.className);
            if (expected.text != nullptr) QCOMPARE(ControlText(widget), expected.text);
            const QRect pixels = DialogUnitsToPixels(expected.place, base);
            auto* picture = qobject_cast<QLabel*>(widget);
            // A label that holds a picture is checked for its top left corner alone; the sizes of
            // the pictures are compared further down.
            if (picture != nullptr && !picture->pixmap().isNull()) {
                // Pictures keep their own size at their place.
                QCOMPARE(widget->pos(), pixels.topLeft());
            } else {
                QCOMPARE(widget->geometry(), pixels);
            }
        }
        // The window has not been shown, so isVisible() would be false for every control.
        // isHidden() tells whether this one was hidden on purpose. In the template its place
        // overlaps that of IDC_DECOMPRESS.
        QVERIFY(dialog.Control(IDC_CANCEL_SEARCH)->isHidden());
        // The search inside compressed data is off unless the program was started with it.
        QVERIFY(!qobject_cast<QCheckBox*>(dialog.Control(IDC_DECOMPRESS))->isChecked());
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("IDC_LOGO"))->size(), kLogoSize);
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("SourceFolderIcon"))->size(),
                 kFolderIconSize);
        // The link names the README it opens: in a build tree, the source's.
        const QString readme = dialog.findChild<QLabel*>(QStringLiteral("IDC_WEB_LINK"))->toolTip();
        // The tool tip must name a file that exists, and not merely end like one; the path is
        // printed when it fails.
        QVERIFY2(readme.endsWith(QLatin1String("/README.md")) && QFileInfo(readme).isFile(),
                 qPrintable(readme));
    }

    void tabOrderIsTemplateOrder() {
        MainDialog dialog(mixedCatalogue_.toLocal8Bit().constData());
        // The link, the labels, the group boxes and the progress bar are absent because Tab must
        // pass them by. The Cancel button is listed although it is hidden at this point, since the
        // focus chain holds hidden widgets too.
        const QStringList expected = {
            "IDC_SOURCE_PATH",        "IDC_DESTINATION_PATH", "IDC_BROWSE_SOURCE",
            "IDC_BROWSE_DESTINATION", "IDC_BY_KIND",          "IDC_START",
            "IDC_FORMAT_LIST",        "IDC_SELECT_ALL",       "IDC_SELECT_NONE",
            "IDC_GRAPHICS_ONLY",      "IDC_AUDIO_ONLY",       "IDC_VIDEO_ONLY",
            "IDC_CANCEL_SEARCH",      "IDC_DECOMPRESS",       "IDC_FREE_SPACE_ONLY"};
        QStringList order;
        QWidget* first = dialog.Control(IDC_SOURCE_PATH);
        QWidget* widget = first;
        // The focus chain is a ring through every widget of the window, inner ones included, so
        // the walk ends where it began and keeps those that take Tab and have an "IDC_" name. The
        // bound on the size ends it early once there is one name too many: with 15 expected it
        // stops at 16, and the comparison fails.
        do {
            // Focus policies are sets of bits, and TabFocus is also part of StrongFocus and
            // WheelFocus, hence the mask and not a comparison.
            if ((widget->focusPolicy() & Qt::TabFocus) != 0 &&
                widget->objectName().startsWith(QLatin1String("IDC_"))) {
                order << widget->objectName();
            }
            widget = widget->nextInFocusChain();
        } while (widget != first && order.size() <= expected.size());
        QCOMPARE(order, expected);
        // Nothing else takes the focus by Tab.
        for (QWidget* child :
             dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // The other half of the check: a control outside the list must refuse the focus
            // altogether, by mouse as well as by Tab.
            if (!expected.contains(child->objectName())) {
                QCOMPARE(child->focusPolicy(), Qt::NoFocus);
            }
        }
    }

    void initialisationLeavesTheWindowIdle() {
        // Set beforehand, so that the zero below is the window's doing and not merely the value
        // that was there.
        g_scanRunning = 1;
        MainDialog dialog(mixedCatalogue_.toLocal8Bit().constData());
        QCOMPARE(g_scanRunning, 0);
        QVERIFY(!dialog.HasEnded());
        QVERIFY(!dialog.windowIcon().isNull());
        QCOMPARE(dialog.StatusLine()->text(), QStringLiteral("Ready..."));
        QCOMPARE(dialog.ProgressBar()->minimum(), 0);
        QCOMPARE(dialog.ProgressBar()->maximum(), 100);
        QCOMPARE(dialog.ProgressBar()->value(), 0);
        // The buffers hold zero-terminated UTF-16, so a zero in the first place means that no path
        // is chosen.
        QCOMPARE(g_sourcePath[0], u'\0');
        QCOMPARE(g_destinationPath[0], u'\0');
        // The prompts stand in the empty edits, which take a typed path.
        QCOMPARE(dialog.PathEdit(IDC_SOURCE_PATH)->text(), QString());
        QCOMPARE(dialog.PathEdit(IDC_SOURCE_PATH)->placeholderText(),
                 QStringLiteral("File to scan:"));
        QCOMPARE(dialog.PathEdit(IDC_DESTINATION_PATH)->text(), QString());
        QCOMPARE(dialog.PathEdit(IDC_DESTINATION_PATH)->placeholderText(),
                 QStringLiteral("Destination directory for ripped files:"));
        QVERIFY(!dialog.PathEdit(IDC_SOURCE_PATH)->isReadOnly());
        QVERIFY(!dialog.PathEdit(IDC_DESTINATION_PATH)->isReadOnly());
        QCOMPARE(dialog.Control(IDC_WEB_LINK)->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY((dialog.windowFlags() & Qt::WindowCloseButtonHint) != 0);
    }

    void listShowsTheCatalogueInFileOrder() {
        MainDialog dialog(mixedCatalogue_.toLocal8Bit().constData());
        QTableWidget* list = dialog.FormatList();
        QCOMPARE(list->horizontalHeaderItem(0)->text(), QStringLiteral("Extension"));
        QCOMPARE(list->horizontalHeaderItem(1)->text(), QStringLiteral("Type"));
        QCOMPARE(list->horizontalHeaderItem(2)->text(), QStringLiteral("Format name"));
        QVERIFY(list->showGrid());
        QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        // Row n must stay the n-th kind of the catalogue, so neither sorting nor a click on a
        // header may reorder the list.
        QVERIFY(!list->isSortingEnabled());
        QVERIFY(!list->horizontalHeader()->sectionsClickable());
        // The rows as the catalogue file spells them, not as the loader stored them.
        const QStringList rows[] = {
            {"BMP", "Graphics", "Windows Bitmap"},  {"WAV", "Audio", "Wave sound"},
            {"GIF", "graphics", "Lower-case type"}, {"TGA", "Graphics files", "Longer type"},
            {"AVI", "Video", "Video clip"},         {"MID", "Audio", "MIDI"},
            {"XYZ", "Data", "Something else"},
        };
        // Compared before the cells: with more rows than expected the loop would read past the end
        // of the array.
        QCOMPARE(list->rowCount(), static_cast<int>(std::size(rows)));
        for (int row = 0; row < list->rowCount(); ++row) {
            for (int column = 0; column < 3; ++column) {
                QCOMPARE(list->item(row, column)->text(), rows[row].at(column));
            }
        }
        // A new window starts with nothing selected.
        QVERIFY(SelectedRows(dialog).isEmpty());
    }

    // Under a dark desktop theme every control, the list too, paints with the theme's
    // colours, and the list's text stands out from its background.
    void windowTakesTheDesktopPalette() {
        // The palette belongs to the whole application and would carry over into the tests that
        // follow, so it is kept here and put back at the end.
        const QPalette saved = QApplication::palette();
        QApplication::setPalette(DarkFusionPalette());
        {
            MainDialog dialog(mixedCatalogue_.toLocal8Bit().constData());
            // Qt gives widgets their final polish, in which a style may still change the palette,
            // when they are shown; the colours are read after that.
            dialog.show();
            const QPalette desktop = QApplication::palette();
            const QPalette::ColorRole roles[] = {QPalette::Window, QPalette::WindowText,
                                                 QPalette::Base,   QPalette::Text,
                                                 QPalette::Button, QPalette::ButtonText};
            // The window itself and each named control at any depth. The "IDC_" prefix keeps out
            // the unnamed inner widgets, the frames and the folder icons.
            QList<QWidget*> widgets = {&dialog};
            for (QWidget* widget : dialog.findChildren<QWidget*>()) {
                if (widget->objectName().startsWith(QLatin1String("IDC_"))) widgets.append(widget);
            }
            // Keeps the loop below from passing on too few widgets. The template has 19 names with
            // the prefix, which makes 20 with the window.
            QVERIFY(widgets.size() > 16);
            for (QWidget* widget : widgets) {
                for (QPalette::ColorRole role : roles) {
                    // Compared role by role, and a failure names the class, the control and the
                    // role, as the loop alone would not tell which one it was.
                    QVERIFY2(widget->palette().color(role) == desktop.color(role),
                             qPrintable(QString::fromLatin1(widget->metaObject()->className()) +
                                        QLatin1Char(' ') + widget->objectName() +
                                        QStringLiteral(" role ") + QString::number(role)));
                }
            }
            const QPalette list = dialog.FormatList()->palette();
            // Lightness runs from 0 to 255, so more than half of the range must lie between text
            // and background, whichever of the two is the darker.
            const int gap = qAbs(list.color(QPalette::Text).lightness() -
                                 list.color(QPalette::Base).lightness());
            QVERIFY2(gap > 128, qPrintable(QString::number(gap)));
        }
        QApplication::setPalette(saved);
    }

    // The category picks the picture by the exact type text.
    void rowImagesFollowTheCategory() {
        MainDialog dialog(mixedCatalogue_.toLocal8Bit().constData());
        const QList<QIcon> images = CategoryIcons();
        // One category for each row of the mixed catalogue. Row 2 ("graphics") and row 3
        // ("Graphics files") count as Other: a match that ignored case or looked only at the
        // beginning would give them the Graphics picture.
        const int expected[] = {Graphics, Audio, Other, Other, Video, Audio, Other};
        for (int row = 0; row < 7; ++row) {
            QCOMPARE(ImageOf(dialog.FormatList()->item(row, 0)->icon()),
                     ImageOf(images.at(expected[row])));
        }
        // If the pictures were all alike, the loop above would pass whatever the window chose.
        QVERIFY(ImageOf(images.at(Graphics)) != ImageOf(images.at(Other)));
    }

    void listCommandsSetTheWholeSelection_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QList<int>>("selectedBefore");
        QTest::addColumn<QList<int>>("selectedAfter");
        // Each row begins with a selection that differs from the result, so a command that did
        // nothing would be noticed.
        QTest::newRow("all") << IDC_SELECT_ALL << QList<int>{2} << QList<int>{0, 1, 2, 3, 4, 5, 6};
        QTest::newRow("none") << IDC_SELECT_NONE << QList<int>{0, 1, 2, 3, 4, 5, 6} << QList<int>{};
        // The rows selected by hand, 1 and 5, must go: a category command replaces the selection
        // and does not add to it. Row 0 alone remains, as the types of rows 2 and 3 are not
        // exactly "Graphics".
        QTest::newRow("graphics after audio by hand")
            << IDC_GRAPHICS_ONLY << QList<int>{1, 5} << QList<int>{0};
        QTest::newRow("audio") << IDC_AUDIO_ONLY << QList<int>{0, 6} << QList<int>{1, 5};
        QTest::newRow("video") << IDC_VIDEO_ONLY << QList<int>{} << QList<int>{4};
    }
    void listCommandsSetTheWholeSelection() {
        QFETCH(int, command);
        QFETCH(QList<int>, selectedBefore);
        QFETCH(QList<int>, selectedAfter);
        MainDialog dialog(mixedCatalogue_.toLocal8Bit().constData());
        QTableWidget* list = dialog.FormatList();
        QItemSelectionModel* selection = list->selectionModel();
        // Makes row 3 the current one without selecting it. It is in neither list of the category
        // cases, so a command that moved the current row to what it selects would be caught below.
        selection->setCurrentIndex(list->model()->index(3, 0), QItemSelectionModel::NoUpdate);
        // Selecting through the model adds row by row, and the Rows flag widens each single cell
        // to its whole row.
        for (int row : selectedBefore) {
            selection->select(list->model()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        // The focus is put elsewhere first, and click() does not move it by itself, so finding it
        // on the list afterwards is the work of the command.
        dialog.Control(IDC_BROWSE_SOURCE)->setFocus();
        dialog.Button(command)->click();
        QCOMPARE(SelectedRows(dialog), selectedAfter);
        QCOMPARE(dialog.focusWidget(), static_cast<QWidget*>(list));
        // The focus mark stays on its row.
        QCOMPARE(list->currentIndex().row(), 3);
    }

    void listCommandsOnAnEmptyListOnlyMoveTheFocus() {
        const QString empty = directory_.filePath(QStringLiteral("empty.ini"));
        // A catalogue with a comment and no section is valid: the window opens with an empty list
        // and does not end itself.
        QVERIFY(WriteAll(empty, "; no kinds\n"));
        MainDialog dialog(empty.toLocal8Bit().constData());
        QVERIFY(!dialog.HasEnded());
        for (int command :
             {IDC_SELECT_ALL, IDC_SELECT_NONE, IDC_GRAPHICS_ONLY, IDC_AUDIO_ONLY, IDC_VIDEO_ONLY}) {
            // Set again for each command, otherwise the focus left by the one before would satisfy
            // the check.
            dialog.Control(IDC_BROWSE_SOURCE)->setFocus();
            dialog.Button(command)->click();
            QCOMPARE(dialog.FormatList()->rowCount(), 0);
            QCOMPARE(dialog.focusWidget(), static_cast<QWidget*>(dialog.FormatList()));
        }
    }

    void escapeAndEnterDoNothing() {
        MessageRecorder recorder;
        MainDialog dialog(mixedCatalogue_.toLocal8Bit().constData());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.FormatList()->setFocus();
        // By default a QDialog closes on Esc and presses its default button on Enter. Neither may
        // happen here: a window that is still open rules out the first, and the empty recorder
        // rules out a press of Start, which would complain about the paths.
        QTest::keyClick(dialog.FormatList(), Qt::Key_Escape);
        QTest::keyClick(dialog.FormatList(), Qt::Key_Return);
        QTest::keyClick(dialog.FormatList(), Qt::Key_Enter);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.HasEnded());
        QVERIFY(recorder.messages.empty());
        // A focused button still takes Enter as a press.
        dialog.Control(IDC_START)->setFocus();
        // No path is chosen, so the message is the sign that Enter reached the button; the window
        // stays open after it.
        QTest::keyClick(dialog.Control(IDC_START), Qt::Key_Return);
        QCOMPARE(recorder.messages.size(), std::size_t{1});
        QCOMPARE(recorder.messages[0].text,
                 QStringLiteral("Browse source file and destination directory first."));
        QVERIFY(dialog.isVisible());
    }

    void closeWhenIdleEndsTheWindow() {
        MainDialog dialog(mixedCatalogue_.toLocal8Bit().constData());
        dialog.show();
        // close() returns whether the window accepted being closed. With no search running it does
        // so at once, and the result is 0.
        QVERIFY(dialog.close());
        QVERIFY(dialog.HasEnded());
        QCOMPARE(dialog.result(), 0);
        QVERIFY(!dialog.isVisible());
    }

    void linkLabelOpensTheReadme() {
        QList<QUrl> opened;
        // The hook takes the address in place of the desktop, so that no browser or viewer is
        // started.
        SetOpenUrlHook([&opened](const QUrl& address) { opened << address; });
        MainDialog dialog(mixedCatalogue_.toLocal8Bit().constData());
        dialog.show();
        QTest::mouseClick(dialog.Control(IDC_WEB_LINK), Qt::LeftButton);
        // The link must open the very file its tool tip names; that this is the README is shown by
        // the first line of its contents.
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(dialog.Control(IDC_WEB_LINK)->toolTip())});
        QVERIFY(ReadAll(opened.first().toLocalFile()).startsWith("# Vantrelo"));
        // A click on an ordinary label is the counter-check: the number of opened addresses stays
        // at one.
        QTest::mouseClick(dialog.Control(IDC_STATUS), Qt::LeftButton);
        QCOMPARE(opened.size(), qsizetype{1});
    }

    void choosersFillThePathsAndCancelChangesNothing() {
        MainDialog dialog(mixedCatalogue_.toLocal8Bit().constData());
        // Cancelled before anything was chosen: the buffers and the edits must both stay empty.
        AnswerChooser(dialog, IDC_BROWSE_SOURCE, std::nullopt);
        AnswerChooser(dialog, IDC_BROWSE_DESTINATION, std::nullopt);
        QCOMPARE(g_sourcePath[0], u'\0');
        QCOMPARE(g_destinationPath[0], u'\0');
        QCOMPARE(dialog.PathEdit(IDC_SOURCE_PATH)->text(), QString());
        QCOMPARE(dialog.PathEdit(IDC_DESTINATION_PATH)->text(), QString());

        const QString source = Fixture("engine/sample.tar");
        QString title;
        // Starts as a mode that neither chooser is expected to have, so the comparison shows that
        // the hook ran and read the real one.
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        SetChooserHook([&](QFileDialog& chooser) -> std::optional<QString> {
            title = chooser.windowTitle();
            mode = chooser.fileMode();
            return source;
        });
        dialog.Button(IDC_BROWSE_SOURCE)->click();
        QCOMPARE(title, QStringLiteral("Select source file"));
        QCOMPARE(mode, QFileDialog::ExistingFile);
        // The buffer is what the program works with and the edit what the user sees; each choice
        // must reach both.
        QCOMPARE(PathInBuffer(g_sourcePath), source);
        QCOMPARE(dialog.PathEdit(IDC_SOURCE_PATH)->text(), source);

        // Opened again, it starts at the previous choice; cancelled, it keeps it.
        QStringList startsWith;
        SetChooserHook([&](QFileDialog& chooser) -> std::optional<QString> {
            // Read inside the hook, before the answer, so it is the file the chooser was opened
            // with.
            startsWith = chooser.selectedFiles();
            return std::nullopt;
        });
        dialog.Button(IDC_BROWSE_SOURCE)->click();
        QCOMPARE(startsWith, QStringList{source});
        QCOMPARE(PathInBuffer(g_sourcePath), source);
        QCOMPARE(dialog.PathEdit(IDC_SOURCE_PATH)->text(), source);

        const QString destination = directory_.path();
        SetChooserHook([&](QFileDialog& chooser) -> std::optional<QString> {
            title = chooser.windowTitle();
            mode = chooser.fileMode();
            return destination;
        });
        dialog.Button(IDC_BROWSE_DESTINATION)->click();
        QCOMPARE(title, QStringLiteral("Select destination directory"));
        QCOMPARE(mode, QFileDialog::Directory);
        QCOMPARE(PathInBuffer(g_destinationPath), destination);
        QCOMPARE(dialog.PathEdit(IDC_DESTINATION_PATH)->text(), destination);
        // A cancel after a choice is a case of its own: it must keep the earlier path and not
        // clear it.
        AnswerChooser(dialog, IDC_BROWSE_DESTINATION, std::nullopt);
        QCOMPARE(PathInBuffer(g_destinationPath), destination);
    }

    // A path the buffers cannot hold is refused with a message; the previous one stays.
    void pathsThatDoNotFitAreRefused() {
        MessageRecorder recorder;
        MainDialog dialog(mixedCatalogue_.toLocal8Bit().constData());
        const QString source = Fixture("engine/sample.tar");
        AnswerChooser(dialog, IDC_BROWSE_SOURCE, source);
        // A slash and 300 letters make 301 units, more than the 259 a source may have.
        AnswerChooser(dialog, IDC_BROWSE_SOURCE, QStringLiteral("/") + QString(300, u'a'));
        // A slash and as many letters as the limit allows: exactly one unit too long.
        AnswerChooser(dialog, IDC_BROWSE_DESTINATION,
                      QStringLiteral("/") + QString(kMaxDestinationUnits, u'b'));
        // Two messages for three answers, as the first source fits. Neither long path exists, yet
        // both messages speak of the length, so that is checked before the path is looked up.
        QCOMPARE(recorder.messages.size(), std::size_t{2});
        QCOMPARE(recorder.messages[0].text,
                 QStringLiteral("The source path is too long (at most 259 characters)."));
        QCOMPARE(recorder.messages[1].text,
                 QStringLiteral("The destination path is too long (at most %1 characters).")
                     .arg(kMaxDestinationUnits));
        for (const ShownMessage& message : recorder.messages) {
            QCOMPARE(message.title, QStringLiteral("Error"));
            QCOMPARE(message.icon, QMessageBox::Critical);
            QCOMPARE(message.owner, static_cast<QWidget*>(&dialog));
        }
        QCOMPARE(PathInBuffer(g_sourcePath), source);
        QCOMPARE(dialog.PathEdit(IDC_SOURCE_PATH)->text(), source);
        // The destination had no earlier choice to keep, so its buffer is still empty.
        QCOMPARE(g_destinationPath[0], u'\0');
        // The longest destination that leaves room for every output name is taken: a real
        // directory, made of as many levels as it takes.
        QString longest = directory_.path();
        // Adds levels of at most 100 letters, each with its slash, because file systems limit the
        // length of a single name. With 150 units left, the first round takes 101 and the second
        // 49. With 102 left, the first takes 101 and leaves 1, too little for a slash and a name,
        // so the last level gets one letter more.
        for (qsizetype left = kMaxDestinationUnits - longest.size(); left > 0;) {
            if (left == 1) {
                longest += QLatin1Char('c');  // the last level one longer
                break;
            }
            const qsizetype level = qMin<qsizetype>(100, left - 1);
            longest += QLatin1Char('/') + QString(level, u'c');
            left -= level + 1;
        }
        // The directory must exist, because a missing destination is refused for a reason of its
        // own.
        QVERIFY(QDir().mkpath(longest));
        // Guards the loop above: a temporary path that was already too long would skip it and make
        // the next choice meaningless.
        QCOMPARE(longest.size(), qsizetype{kMaxDestinationUnits});
        AnswerChooser(dialog, IDC_BROWSE_DESTINATION, longest);
        QCOMPARE(PathInBuffer(g_destinationPath), longest);
    }

    // Made larger, the window moves the buttons with its right and bottom edges and lets the
    // frames, the edits, the bar and the list grow; the list's last column takes the room.
    void theWindowGrowsAndTheListWithIt() {
        MainDialog dialog(VANTRELO_SHIPPED_CATALOGUE);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTableWidget* list = dialog.FormatList();
        // The rule for the last column: it takes what the first two leave of the viewport, but not
        // less than its scaled base width.
        auto lastColumnFills = [list] {
            const int others = list->columnWidth(0) + list->columnWidth(1);
            const int least = ScaledColumnWidth(g_columnScale, kColumnBaseWidths[2]);
            return list->columnWidth(2) == qMax(least, list->viewport()->width() - others);
        };
        QVERIFY(lastColumnFills());
        const QSize opened = dialog.size();
        // The places before the change, by object name, to measure each control's movement
        // against.
        QHash<QString, QRect> before;
        for (QWidget* child :
             dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            before[child->objectName()] = child->geometry();
        }
        // The row at the lowest pixel of the viewport; rowAt() gives -1 when the rows end above
        // it, which the later check allows for.
        const int rowsShown = list->rowAt(list->viewport()->height() - 1);
        const QSize extra(240, 320);
        dialog.resize(opened + extra);
        QTRY_COMPARE(dialog.size(), opened + extra);
        // Whether a control now lies exactly its old place plus the shift, at its old size plus
        // the growth. For IDC_PROGRESS that is 320 pixels lower and 240 wider, with the height
        // unchanged.
        auto moved = [&](const char* name, QPoint by, QSize grown) {
            const QRect was = before[QString::fromLatin1(name)];
            const QRect now = dialog.findChild<QWidget*>(QString::fromLatin1(name))->geometry();
            return now == QRect(was.topLeft() + by, was.size() + grown);
        };
        const QPoint right(extra.width(), 0);
        const QPoint down(0, extra.height());
        const QSize wider(extra.width(), 0);
        const QSize same(0, 0);
        // The list and its frame grow both ways, the path edits in width alone; the buttons at the
        // right and at the bottom move with their edge and keep their size; the logo follows the
        // corner; the folder icon stays where it was.
        QVERIFY(moved("IDC_FORMAT_LIST", {}, extra));
        QVERIFY(moved("FormatGroup", {}, extra));
        QVERIFY(moved("IDC_SOURCE_PATH", {}, wider));
        QVERIFY(moved("IDC_BROWSE_DESTINATION", right, same));
        QVERIFY(moved("IDC_SELECT_ALL", right, same));
        QVERIFY(moved("IDC_START", down, same));
        QVERIFY(moved("IDC_CANCEL_SEARCH", down, same));
        QVERIFY(moved("IDC_PROGRESS", down, wider));
        QVERIFY(moved("IDC_LOGO", right + down, same));
        QVERIFY(moved("SourceFolderIcon", {}, same));
        // Tried repeatedly, since the column may follow the list's new size a little after the
        // window has got its own.
        QTRY_VERIFY(lastColumnFills());
        // Strictly wider than the least width, which shows that the free room decides here and not
        // the lower limit.
        QVERIFY(list->columnWidth(2) > ScaledColumnWidth(g_columnScale, kColumnBaseWidths[2]));
        // More rows show, and the whole of the longest name fits.
        QVERIFY(list->rowAt(list->viewport()->height() - 1) > rowsShown ||
                list->rowAt(list->viewport()->height() - 1) == -1);
        // Measured with the list's own font, so the check holds for whatever font the machine
        // supplies.
        int widest = 0;
        for (int row = 0; row < list->rowCount(); ++row) {
            widest =
                qMax(widest, list->fontMetrics().horizontalAdvance(list->item(row, 2)->text()));
        }
        QVERIFY2(list->columnWidth(2) > widest, qPrintable(QString::number(widest)));
        // Never smaller than the template.
        dialog.resize(opened - QSize(50, 50));
        // Asked for 50 pixels less each way, the window stops at its minimum, the size it opened
        // with.
        QTRY_COMPARE(dialog.size(), opened);
    }

    // A path typed into an edit, or a file dropped on it, goes the way of a chosen one:
    // the same checks, once the event that gave it is over. A refused one is said why and
    // stays in the edit, selected, to be mended; the path in use stays.
    void typedAndDroppedPathsAreTakenAsChosenOnes() {
        MessageRecorder recorder;
        MainDialog dialog(mixedCatalogue_.toLocal8Bit().constData());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QString source = Fixture("engine/sample.tar");
        QLineEdit* edit = dialog.PathEdit(IDC_SOURCE_PATH);
        edit->setFocus();
        // Typed with blanks around it, which must be gone from both the buffer and the edit once
        // the path is taken.
        QTest::keyClicks(edit, QStringLiteral("  ") + source + QStringLiteral(" "));
        QTest::keyClick(edit, Qt::Key_Return);
        // The path is taken after the key event is over and not within it, hence the repeated try.
        QTRY_COMPARE(PathInBuffer(g_sourcePath), source);
        QCOMPARE(edit->text(), source);
        QVERIFY(recorder.messages.empty());

        // A directory typed in place of the file: refused, the file stays in use, and the
        // typed path stays in the edit, selected and focused.
        edit->selectAll();
        // The old text is selected, so typing replaces it.
        QTest::keyClicks(edit, directory_.path());
        dialog.Control(IDC_BROWSE_SOURCE)->setFocus();  // the focus leaves: editing ends
        QTRY_COMPARE(recorder.messages.size(), std::size_t{1});
        QCOMPARE(recorder.messages[0].text,
                 QStringLiteral("The file to scan is a directory; choose a file."));
        QCOMPARE(recorder.messages[0].title, QStringLiteral("Error"));
        QCOMPARE(recorder.messages[0].owner, static_cast<QWidget*>(&dialog));
        // From here on the buffer and the edit differ: the program keeps the last good path while
        // the edit holds the refused one, selected, so that typing replaces it.
        QCOMPARE(PathInBuffer(g_sourcePath), source);
        QCOMPARE(edit->text(), directory_.path());
        QCOMPARE(edit->selectedText(), directory_.path());
        QCOMPARE(dialog.focusWidget(), static_cast<QWidget*>(edit));
        // Leaving it again asks nothing more.
        dialog.Control(IDC_BROWSE_SOURCE)->setFocus();
        // Lets a check that was put off until after the event run, so that a second message would
        // be there to be counted.
        QCoreApplication::processEvents();
        QCOMPARE(recorder.messages.size(), std::size_t{1});

        // Dropped on the destination: a directory is taken, a file is not.
        auto drop = [&dialog](const QString& path) {
            QWidget* target = dialog.Control(IDC_DESTINATION_PATH);
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(path)});
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QCoreApplication::sendEvent(target, &enter);
            if (!enter.isAccepted()) return false;
            QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton,
                               Qt::NoModifier);
            QCoreApplication::sendEvent(target, &dropped);
            // The dropped path is taken after the drop event, so the events are run before the
            // caller looks at the buffers.
            QCoreApplication::processEvents();
            return dropped.isAccepted();
        };
        QVERIFY(drop(directory_.path()));
        QCOMPARE(PathInBuffer(g_destinationPath), directory_.path());
        QCOMPARE(dialog.PathEdit(IDC_DESTINATION_PATH)->text(), directory_.path());
        // The drop of a file is accepted as such, so this is true; the refusal comes from the
        // check that follows and shows as the second message.
        QVERIFY(drop(source));
        QCOMPARE(recorder.messages.size(), std::size_t{2});
        QCOMPARE(recorder.messages[1].text, QStringLiteral("The destination is not a directory."));
        QCOMPARE(PathInBuffer(g_destinationPath), directory_.path());
        QCOMPARE(dialog.PathEdit(IDC_DESTINATION_PATH)->text(), source);
        // While a search holds the paths, nothing is taken by a drop.
        dialog.SetPathsEditable(false);
        // Refused at the event itself: no path reaches the edit, and there is no message about the
        // missing file.
        QVERIFY(!drop(directory_.filePath(QStringLiteral("x"))));
        dialog.SetPathsEditable(true);

        // Emptied, the edit shows its prompt and the path is gone.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClick(edit, Qt::Key_Return);
        // An empty edit is not an error: it clears the path in use, as seen from the zero at the
        // start of the buffer.
        QTRY_COMPARE(g_sourcePath[0], u'\0');
        QCOMPARE(edit->placeholderText(), QStringLiteral("File to scan:"));
    }

    // A path typed and left by a click on Start is taken before Start reads the paths; a
    // refused one stops Start with its reason, once.
    void startTakesTheTypedPathFirst() {
        MessageRecorder recorder;
        MainDialog dialog(mixedCatalogue_.toLocal8Bit().constData());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QString found = directory_.filePath(QStringLiteral("found"));
        QVERIFY(QDir().mkpath(found));
        // Valid paths and a full selection come first, so that a Start which read the old
        // destination would really search and leave files in it.
        AnswerChooser(dialog, IDC_BROWSE_SOURCE, Fixture("engine/sample.tar"));
        AnswerChooser(dialog, IDC_BROWSE_DESTINATION, found);
        dialog.Button(IDC_SELECT_ALL)->click();
        QLineEdit* edit = dialog.PathEdit(IDC_DESTINATION_PATH);
        edit->setFocus();
        edit->selectAll();
        // Nothing in this test class creates a directory of this name.
        QTest::keyClicks(edit, directory_.filePath(QStringLiteral("missing")));
        // A real mouse click and not click(): the press takes the focus from the edit and so ends
        // the editing before the button acts.
        QTest::mouseClick(dialog.Button(IDC_START), Qt::LeftButton);
        // Gives a check that was put off its chance to run; if it reported the same path again,
        // there would be two messages.
        QCoreApplication::processEvents();
        QCOMPARE(recorder.messages.size(), std::size_t{1});
        QCOMPARE(recorder.messages[0].text,
                 QStringLiteral("The destination directory does not exist."));
        QCOMPARE(PathInBuffer(g_destinationPath), found);
        QCOMPARE(edit->text(), directory_.filePath(QStringLiteral("missing")));
        // An empty directory shows that Start stopped and did not go on with the earlier
        // destination.
        QVERIFY(FilesIn(found).isEmpty());
    }

    void typedTextBecomesAPath_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("path");
        QTest::newRow("as it is") << "/srv/disk.img"
                                  << "/srv/disk.img";
        // Tabs and line ends count as blanks too, as text pasted from elsewhere often brings them
        // along.
        QTest::newRow("blanks around") << " \t/srv/disk.img \n"
                                       << "/srv/disk.img";
        // A file address loses its scheme and has its escapes decoded: "%20" becomes a blank.
        QTest::newRow("file address") << "file:///srv/my%20disk.img"
                                      << "/srv/my disk.img";
        // A tilde stands for the home folder at the beginning of the text; the next row has it as
        // a level of the path, where it is an ordinary name and stays.
        QTest::newRow("home") << "~/disk.img" << QDir::homePath() + QStringLiteral("/disk.img");
        QTest::newRow("tilde inside") << "/srv/~/x"
                                      << "/srv/~/x";
    }
    void typedTextBecomesAPath() {
        QFETCH(QString, typed);
        QFETCH(QString, path);
        QCOMPARE(PathFromTypedText(typed), path);
    }

    // A status text longer than the template's line shows whole: the progress bar gives way,
    // and takes its place again when the text is short.
    void aLongStatusTextShowsWhole() {
        MainDialog dialog(mixedCatalogue_.toLocal8Bit().constData());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The places with the short text, taken after the window is shown, to compare with and to
        // return to.
        const QRect line = dialog.StatusLine()->geometry();
        const QRect bar = dialog.ProgressBar()->geometry();
        dialog.SetStatusText("Searching 31 kinds of files...");
        const QLabel* status = dialog.StatusLine();
        // The label must be at least as wide as its text in its own font, otherwise the end would
        // be cut off.
        QVERIFY(status->width() >= status->fontMetrics().horizontalAdvance(status->text()));
        QVERIFY(status->width() > line.width());
        // The bar gives way from the left: its right edge stays where it was, so it becomes
        // narrower and does not move out of its frame.
        QCOMPARE(dialog.ProgressBar()->geometry().right(), bar.right());
        // The gap between text and bar stays the same. QRect::right() lies one pixel inside the
        // true edge, but it is used on both sides, so this cancels out.
        QCOMPARE(dialog.ProgressBar()->x(), status->geometry().right() + (bar.x() - line.right()));
        dialog.SetStatusText("Ready...");
        // Exactly the old places, so that repeated changes of the text do not add up to a drift.
        QCOMPARE(dialog.StatusLine()->geometry(), line);
        QCOMPARE(dialog.ProgressBar()->geometry(), bar);
    }

    // The status line of a window opened on a catalogue larger than the list says so, whole.
    void aCatalogueLargerThanTheListIsSaidSo() {
        QByteArray text;
        // One section more than the list holds. They are numbered from 0, so the first one left
        // out bears the limit itself as its number.
        for (int section = 0; section < kMaxCatalogueSections + 1; ++section) {
            text += "[K" + QByteArray::number(section) + "]\ntype=Other\nname=Kind\nheader_0=01\n";
        }
        const QString catalogue = directory_.filePath(QStringLiteral("large.ini"));
        QVERIFY(WriteAll(catalogue, text));
        MainDialog dialog(catalogue.toLocal8Bit().constData());
        QCOMPARE(dialog.FormatList()->rowCount(), kMaxCatalogueSections);
        const QLabel* status = dialog.StatusLine();
        // Both places marked %1 are filled by the one arg(): the count of the kinds held is also
        // the number of the first section left out.
        QCOMPARE(status->text(), QStringLiteral("The list holds %1 kinds; 1 more, from [K%1] on, "
                                                "are left out.")
                                     .arg(kMaxCatalogueSections));
        // This text is set while the window is being built, so the line must widen for it without
        // the window having been shown.
        QVERIFY(status->width() >= status->fontMetrics().horizontalAdvance(status->text()));
    }
};

QTEST_MAIN(MainDialogTest)
#include "main_dialog_test.moc"
