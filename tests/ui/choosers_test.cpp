// The two choosers themselves: the file chooser's filter shows every file, names without a
// dot too, and confirms only existing files; the folder chooser confirms only existing
// directories that are not on an optical disc, and says why it refuses one.
#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QTest>
#include <QTimer>

#include "tests/ui/ui_test_support.h"
#include "ui/choosers.h"

using namespace vantrelo;
using namespace vantrelo::testing;

namespace {

// Mount points in mountinfo have blanks and backslashes escaped.
QByteArray EscapedMountPoint(const QString& path) {
    QByteArray bytes = QFile::encodeName(path);
    // Backslashes go first: replaced after the blanks, they would escape the backslash of each
    // "\040" again. "/my disc" becomes "/my\040disc".
    bytes.replace("\\", "\\134");
    bytes.replace(" ", "\\040");
    return bytes;
}

// Reads the list view inside Qt's own dialog by its object name and gives the names of its enabled
// rows, sorted so that the view's order does not matter. A chooser without such a view gives an
// empty list.
QStringList ShownNames(QFileDialog& chooser) {
    auto* view = chooser.findChild<QListView*>(QStringLiteral("listView"));
    if (view == nullptr) return {};
    QStringList names;
    // The model is a tree; the rows under the view's root index are those of the directory on
    // show.
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row) {
        const QModelIndex index = view->model()->index(row, 0, root);
        // A file system model can grey out what a name filter excludes instead of hiding it, so a
        // disabled row does not count as shown.
        if ((view->model()->flags(index) & Qt::ItemIsEnabled) != 0) {
            names << index.data().toString();
        }
    }
    // The sort is case-sensitive, which is why the expected lists put "README" before
    // "archive.tar.gz".
    names.sort();
    return names;
}

}  // namespace

class ChoosersTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this before each test function. The test of the opening directories needs it
    // most: it expects that no choice was made earlier in the same process.
    void init() { ResetSharedState(); }

    // The folder chooser keeps itself open on a directory of a disc, and on its root, and
    // says why.
    void folderChooserRefusesDirectoriesOnADisc() {
        QTemporaryDir directory;
        // A mount table names resolved paths, so the disc's path is made canonical before it is
        // written into one. The blank in the name brings the escaping into play.
        const QString disc = QDir(directory.path()).canonicalPath() + QStringLiteral("/my disc");
        const QString plain = directory.filePath(QStringLiteral("plain"));
        QVERIFY(QDir().mkpath(disc + QStringLiteral("/photos")));
        QVERIFY(QDir().mkpath(plain));
        const QString mountInfo = directory.filePath(QStringLiteral("mountinfo"));
        // Two mounts: the root on ext4 and, below it, the disc as iso9660. The plain directory
        // falls under the root's line alone.
        QVERIFY(WriteAll(mountInfo, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n50 22 11:0 / " +
                                        EscapedMountPoint(disc) + " ro - iso9660 /dev/sr0 ro\n"));
        // Kept in a variable outside the loop because each chooser is given a bare pointer into
        // it.
        const QByteArray mountInfoPath = QFile::encodeName(mountInfo);
        for (const QString& chosen : {disc, disc + QStringLiteral("/photos"), plain}) {
            // A new recorder for each directory, so that the count below is of this refusal alone.
            MessageRecorder recorder;
            DestinationChooser chooser(nullptr, QString(), mountInfoPath.constData());
            QCOMPARE(chooser.windowTitle(), QStringLiteral("Select destination directory"));
            chooser.setDirectory(chosen);
            chooser.show();
            // A dialog's result starts as Rejected, so a refused accept() leaves it there and only
            // a confirmation turns it into Accepted.
            chooser.accept();
            const bool confirmed = chooser.result() == QDialog::Accepted;
            QCOMPARE(confirmed, chosen == plain);
            QCOMPARE(chooser.isVisible(), !confirmed);
            if (!confirmed) {
                QCOMPARE(recorder.messages.size(), std::size_t{1});
                QCOMPARE(recorder.messages[0].text,
                         QStringLiteral("The destination directory is on a CD or DVD, which "
                                        "cannot be written to. Choose a directory on another "
                                        "disk."));
                // The message belongs to the chooser, which is still open, and not to a window
                // behind it.
                QCOMPARE(recorder.messages[0].owner, static_cast<QWidget*>(&chooser));
            } else {
                QVERIFY(recorder.messages.empty());
            }
            if (confirmed) QCOMPARE(chooser.selectedFiles(), QStringList{chosen});
        }
    }

    // The choosers open where the user works, never in the program's own directory: the
    // home folder before any choice, then where the last choice of this run lies.
    void choosersOpenInTheHomeFolderThenWhereTheLastChoiceLies() {
        MainDialog dialog(VANTRELO_SHIPPED_CATALOGUE);
        QTemporaryDir work;
        // The current directory is set apart from the home folder, so a chooser that fell back on
        // it would be told from one that opens at home.
        QVERIFY(QDir::setCurrent(work.path()));
        const QString source = work.filePath(QStringLiteral("disk.img"));
        QVERIFY(WriteAll(source, "x"));
        const QString destination = work.filePath(QStringLiteral("out"));
        QVERIFY(QDir(work.path()).mkdir(QStringLiteral("out")));

        QString openedIn;
        // One press of a browse button: the hook notes where the chooser stands before it answers,
        // so a cancelled one (nullopt) reports its directory too.
        auto browse = [&](int id, std::optional<QString> answer) {
            SetChooserHook([&openedIn, answer](QFileDialog& chooser) {
                openedIn = chooser.directory().absolutePath();
                return answer;
            });
            dialog.Button(id)->click();
            SetChooserHook({});
        };
        browse(IDC_BROWSE_SOURCE, source);
        QCOMPARE(openedIn, QDir::homePath());
        browse(IDC_BROWSE_SOURCE, std::nullopt);
        QCOMPARE(openedIn, work.path());
        // The source chosen above does not count here: the destination has had no choice yet and
        // starts at home. Afterwards it opens in the chosen directory itself, while the source
        // opens in the one that holds the chosen file.
        browse(IDC_BROWSE_DESTINATION, destination);
        QCOMPARE(openedIn, QDir::homePath());
        browse(IDC_BROWSE_DESTINATION, std::nullopt);
        QCOMPARE(openedIn, destination);
    }

    void fileChooserShowsEveryFile() {
        QTemporaryDir directory;
        // "README" is the case that matters: taken literally, the pattern "*.*" would leave out a
        // name without a dot.
        for (const char* name : {"README", "disk.img", "archive.tar.gz"}) {
            QVERIFY(WriteAll(directory.filePath(QString::fromLatin1(name)), "x"));
        }
        QFileDialog chooser;
        SetUpSourceChooser(chooser);
        QCOMPARE(chooser.windowTitle(), QStringLiteral("Select source file"));
        chooser.setDirectory(directory.path());
        chooser.show();
        auto* filter = chooser.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QVERIFY(filter != nullptr);
        QCOMPARE(filter->count(), 3);
        QCOMPARE(filter->currentText(), QStringLiteral("All files (*.*)"));
        // Retried until it holds or times out, since Qt's file system model reads a directory in
        // the background.
        QTRY_COMPARE(ShownNames(chooser), (QStringList{"README", "archive.tar.gz", "disk.img"}));
    }

    // The images the sources read are offered by their names, after all files.
    void fileChooserOffersTheImagesItReads() {
        QTemporaryDir directory;
        // One name at least for each filter, and two for neither: "notes.txt", and "case.E02",
        // which stays out although "case.E01" is offered.
        for (const char* name : {"notes.txt", "case.E01", "case.E02", "vm.vmdk", "disk.qcow2",
                                 "disk.001", "game.bin", "game.cue"}) {
            QVERIFY(WriteAll(directory.filePath(QString::fromLatin1(name)), "x"));
        }
        QFileDialog chooser;
        SetUpSourceChooser(chooser);
        chooser.setDirectory(directory.path());
        chooser.show();
        auto* filter = chooser.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QVERIFY(filter != nullptr);
        QCOMPARE(filter->itemText(1), QStringLiteral("Disk images"));
        QCOMPARE(filter->itemText(2), QStringLiteral("CD images"));
        filter->setCurrentIndex(1);
        // An index set on the combo box by code does not emit activated(), so the filter itself is
        // applied here.
        chooser.selectNameFilter(chooser.nameFilters().at(1));
        QTRY_COMPARE(ShownNames(chooser),
                     (QStringList{"case.E01", "disk.001", "disk.qcow2", "vm.vmdk"}));
        chooser.selectNameFilter(chooser.nameFilters().at(2));
        QTRY_COMPARE(ShownNames(chooser), (QStringList{"game.bin", "game.cue"}));
    }

    // Confirming a name that does not exist only brings the chooser's own warning.
    void fileChooserConfirmsOnlyExistingFiles() {
        QTemporaryDir directory;
        const QString present = directory.filePath(QStringLiteral("present"));
        QVERIFY(WriteAll(present, "x"));
        for (const QString& name : {directory.filePath(QStringLiteral("absent")), present}) {
            QFileDialog chooser;
            SetUpSourceChooser(chooser);
            chooser.setDirectory(directory.path());
            chooser.selectFile(name);
            chooser.show();
            int warnings = 0;
            // The warning box runs its own event loop inside accept(), so the timer must be set
            // beforehand: it fires in that loop and dismisses the box, without which the test
            // would hang.
            QTimer::singleShot(0, [&warnings] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    ++warnings;
                    box->reject();
                }
            });
            // accept() is protected in QFileDialog but is a slot, so it can be reached through the
            // meta-object.
            QMetaObject::invokeMethod(&chooser, "accept");
            // For the present file no box opens and the timer is still waiting; it fires here,
            // while the counter it refers to is alive, and finds no modal widget.
            QCoreApplication::processEvents();
            const bool confirmed = chooser.result() == QDialog::Accepted;
            QCOMPARE(confirmed, name == present);
            QCOMPARE(warnings, confirmed ? 0 : 1);
            if (confirmed) QCOMPARE(chooser.selectedFiles(), QStringList{present});
        }
    }
};

QTEST_MAIN(ChoosersTest)
#include "choosers_test.moc"
