// Start, Cancel and the closing report, driven through the real window: the checks before
// a search, real searches over real files, Cancel during a long search, the locking of the
// window meanwhile, Close refused, and a search that fails.
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <QFileInfo>

#include "core/file_services.h"
#include "dialog/run_control.h"
#include "engine/search_request.h"
#include "sources/content_detection.h"
#include "tests/sources/cd_framing.h"
#include "tests/support/native_path.h"
#include "tests/ui/ui_test_support.h"

using namespace vantrelo;
using namespace vantrelo::testing;

namespace {

constexpr int kBmpRow = 0;  // the shipped catalogue's first kind

const char* const kBrowseFirst = "Browse source file and destination directory first.";
const char* const kSelectOne = "Select minimum one file format in the list.";

QString Report(int count) {
    return QStringLiteral("Operation finished.\nFound: %1 file(s).").arg(count);
}

QString Stopped(int count) {
    return QStringLiteral("Stopped.\nFound: %1 file(s).").arg(count);
}

void SelectRow(MainDialog& dialog, int row) {
    QTableWidget* list = dialog.FormatList();
    list->selectionModel()->select(list->model()->index(row, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The ten controls a search disables, named here so that one dropped from the product's
// list fails the test.
const int kSearchLocks[] = {
    IDC_BROWSE_SOURCE, IDC_BROWSE_DESTINATION, IDC_SELECT_ALL,  IDC_SELECT_NONE, IDC_GRAPHICS_ONLY,
    IDC_AUDIO_ONLY,    IDC_VIDEO_ONLY,         IDC_FORMAT_LIST, IDC_START,       IDC_BY_KIND};

// What must hold of the window while a search and its report last, or once it is idle.
void VerifyLocked(MainDialog& dialog, bool locked) {
    for (int id : kSearchLocks) {
        QVERIFY2(dialog.Control(id)->isEnabled() != locked,
                 qPrintable(dialog.Control(id)->objectName()));
    }
    for (int id : {IDC_SOURCE_PATH, IDC_DESTINATION_PATH, IDC_WEB_LINK, IDC_STATUS, IDC_PROGRESS,
                   IDC_CANCEL_SEARCH}) {
        QVERIFY2(dialog.Control(id)->isEnabled(), qPrintable(dialog.Control(id)->objectName()));
    }
    QCOMPARE(dialog.Control(IDC_CANCEL_SEARCH)->isVisible(), locked);
    // The edits take no typing while the engine holds the paths, and look it: drawn on the
    // window's colour, not the edit's.
    for (int id : {IDC_SOURCE_PATH, IDC_DESTINATION_PATH}) {
        QLineEdit* edit = dialog.PathEdit(id);
        QCOMPARE(edit->isReadOnly(), locked);
        const QColor base = edit->palette().color(QPalette::Base);
        QCOMPARE(base == dialog.palette().color(QPalette::Window), locked);
        QCOMPARE(base == dialog.palette().color(QPalette::Base), !locked);
    }
    QCOMPARE((dialog.windowFlags() & Qt::WindowCloseButtonHint) == 0, locked);
    QCOMPARE(g_scanRunning, locked ? 1 : 0);
}

void VerifyIdleAfterSearch(MainDialog& dialog) {
    VerifyLocked(dialog, false);
    QCOMPARE(dialog.StatusLine()->text(), QStringLiteral("Ready..."));
    QCOMPARE(dialog.ProgressBar()->value(), 0);
    QCOMPARE(g_stopRequested, 0);
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.HasEnded());
}

// A source of 8 MiB of zeros with a small bitmap at the start of each MiB: one hit in the
// first window, eight in all.
QByteArray LongSource() {
    const QByteArray bitmap = ReadAll(Fixture("engine/tiny.bmp"));
    QByteArray bytes(8 << 20, '\0');
    for (int mib = 0; mib < 8; ++mib) bytes.replace(mib << 20, bitmap.size(), bitmap);
    return bytes;
}

}  // namespace

class RunControlTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> directory_;
    std::unique_ptr<MainDialog> dialog_;
    QString output_;

    MainDialog& Dialog() { return *dialog_; }

  private slots:
    void init() {
        ResetSharedState();
        directory_ = std::make_unique<QTemporaryDir>();
        QVERIFY(directory_->isValid());
        output_ = directory_->filePath(QStringLiteral("found"));
        QVERIFY(QDir().mkpath(output_));
        dialog_ = std::make_unique<MainDialog>(VANTRELO_SHIPPED_CATALOGUE);
        QVERIFY(!dialog_->HasEnded());
        dialog_->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
    }
    void cleanup() {
        dialog_.reset();
        directory_.reset();
        ResetSharedState();
    }

    void startChecksPathsThenSelection_data() {
        QTest::addColumn<bool>("source");
        QTest::addColumn<bool>("destination");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing") << false << false << false << kBrowseFirst;
        QTest::newRow("rows only") << false << false << true << kBrowseFirst;
        QTest::newRow("source only") << true << false << true << kBrowseFirst;
        QTest::newRow("destination only") << false << true << true << kBrowseFirst;
        QTest::newRow("paths, no row") << true << true << false << kSelectOne;
    }
    void startChecksPathsThenSelection() {
        QFETCH(bool, source);
        QFETCH(bool, destination);
        QFETCH(bool, selection);
        QFETCH(QString, message);
        if (source) AnswerChooser(Dialog(), IDC_BROWSE_SOURCE, Fixture("engine/sample.tar"));
        if (destination) AnswerChooser(Dialog(), IDC_BROWSE_DESTINATION, output_);
        if (selection) SelectRow(Dialog(), kBmpRow);
        MessageRecorder recorder;
        Dialog().Button(IDC_START)->click();
        QCOMPARE(recorder.messages.size(), std::size_t{1});
        QCOMPARE(recorder.messages[0].text, message);
        QCOMPARE(recorder.messages[0].title, QStringLiteral("Error"));
        QCOMPARE(recorder.messages[0].icon, QMessageBox::Critical);
        QCOMPARE(recorder.messages[0].owner, static_cast<QWidget*>(&Dialog()));
        VerifyLocked(Dialog(), false);
        QVERIFY(FilesIn(output_).isEmpty());
    }

    // The shipped catalogue, every kind, over a tar holding two bitmaps and a sound.
    void searchReportsWhatItWrote() {
        AnswerChooser(Dialog(), IDC_BROWSE_SOURCE, Fixture("engine/sample.tar"));
        AnswerChooser(Dialog(), IDC_BROWSE_DESTINATION, output_);
        Dialog().Button(IDC_SELECT_ALL)->click();
        MessageRecorder recorder;
        QString statusAtReport;
        QWidget* focusAtReport = nullptr;
        int progressAtReport = -1;
        recorder.onMessage = [&](const ShownMessage&) {
            // The report comes while the window is still locked, the bar full.
            VerifyLocked(Dialog(), true);
            statusAtReport = Dialog().StatusLine()->text();
            focusAtReport = Dialog().focusWidget();
            progressAtReport = Dialog().ProgressBar()->value();
        };
        Dialog().Button(IDC_START)->setFocus();
        QTest::keyClick(Dialog().Button(IDC_START), Qt::Key_Space);
        QCOMPARE(recorder.messages.size(), std::size_t{1});
        QCOMPARE(recorder.messages[0].text, Report(3));
        QCOMPARE(recorder.messages[0].title, QStringLiteral("Vantrelo"));
        QCOMPARE(recorder.messages[0].icon, QMessageBox::Information);
        QCOMPARE(recorder.messages[0].owner, static_cast<QWidget*>(&Dialog()));
        QCOMPARE(statusAtReport, QStringLiteral("Searching %1 kinds of files... 3 found")
                                     .arg(Dialog().FormatList()->rowCount()));
        QCOMPARE(progressAtReport, 100);
        // The keyboard went on with Cancel, and comes back to Start.
        QCOMPARE(focusAtReport, Dialog().Control(IDC_CANCEL_SEARCH));
        QCOMPARE(Dialog().focusWidget(), Dialog().Control(IDC_START));
        QCOMPARE(recorder.messages[0].buttons.size(), qsizetype{2});
        QVERIFY(recorder.messages[0].buttons.contains(QStringLiteral("&Open destination")));
        QCOMPARE(FilesIn(output_), (QStringList{"File0001.bmp", "File0001.wav", "File0002.bmp"}));
        const QList<QByteArray> fixtures = {ReadAll(Fixture("engine/picture.bmp")),
                                            ReadAll(Fixture("engine/tiny.bmp"))};
        QVERIFY(fixtures.contains(ReadAll(output_ + QStringLiteral("/File0001.bmp"))));
        QVERIFY(fixtures.contains(ReadAll(output_ + QStringLiteral("/File0002.bmp"))));
        QCOMPARE(ReadAll(output_ + QStringLiteral("/File0001.wav")),
                 ReadAll(Fixture("engine/tone.wav")));
        VerifyIdleAfterSearch(Dialog());
    }

    // Select all: one read of the source for every kind, the Targa rows among them, which
    // gives exactly the files and names of a pass per kind.
    void selectAllReadsTheSourceOnceForThePerKindFiles() {
        const QString source = Fixture("walkers/image/images.tar");
        AnswerChooser(Dialog(), IDC_BROWSE_SOURCE, source);
        AnswerChooser(Dialog(), IDC_BROWSE_DESTINATION, output_);
        Dialog().Button(IDC_SELECT_ALL)->click();
        MessageRecorder recorder;
        const ReadCount before = ReadsSoFar();
        Dialog().Button(IDC_START)->click();
        const ReadCount after = ReadsSoFar();
        QCOMPARE(recorder.messages.size(), std::size_t{1});
        // Each window once with what follows it, and the look at its first and last bytes
        // that tells its format; nothing else of this small source.
        const auto size = static_cast<std::uint64_t>(QFileInfo(source).size());
        QVERIFY2(after.bytes - before.bytes <= size + size / 10 + kHeadBytes + kTailBytes,
                 qPrintable(QString::number(after.bytes - before.bytes)));

        const QString perKindOutput = directory_->filePath(QStringLiteral("per-kind"));
        QVERIFY(QDir().mkpath(perKindOutput));
        char16_t destination[kPathUnits];
        QVERIFY(StorePathUnits(std::filesystem::path(perKindOutput.toStdString()), destination));
        SearchRequest request;
        request.sourcePath = g_sourcePath;
        request.destinationPath = destination;
        request.rows = SelectedRows(Dialog());
        request.mode = SearchMode::PerKind;
        QCOMPARE(RunSearch(Dialog(), request).outcome, SearchOutcome::Finished);
        const QStringList names = FilesIn(output_);
        QCOMPARE(names, FilesIn(perKindOutput));
        QVERIFY(names.contains(QStringLiteral("File0005.tga")));
        for (const QString& name : names) {
            QCOMPARE(ReadAll(output_ + QLatin1Char('/') + name),
                     ReadAll(perKindOutput + QLatin1Char('/') + name));
        }
        QCOMPARE(recorder.messages[0].text, Report(static_cast<int>(names.size())));
    }

    // Cancel, pressed when the engine first lets the window run, ends the search after the
    // first window; the window is locked until then and Close is refused. The first
    // window's bitmap is sized by walking the bytes the search holds, and written, as every
    // hit of the window being searched when Cancel came.
    void cancelDuringALongSearch() {
        const QString source = directory_->filePath(QStringLiteral("long.img"));
        QVERIFY(WriteAll(source, LongSource()));
        AnswerChooser(Dialog(), IDC_BROWSE_SOURCE, source);
        AnswerChooser(Dialog(), IDC_BROWSE_DESTINATION, output_);
        SelectRow(Dialog(), kBmpRow);
        QList<QUrl> opened;
        SetOpenUrlHook([&opened](const QUrl& address) { opened << address; });

        bool duringSearch = false;
        bool closeRefused = false;
        std::function<void()> pressCancel = [&] {
            if (g_scanRunning == 0) {
                QTimer::singleShot(0, pressCancel);
                return;
            }
            duringSearch = true;
            VerifyLocked(Dialog(), true);
            closeRefused = !Dialog().close() && Dialog().isVisible() && !Dialog().HasEnded();
            // The link label is never locked.
            QTest::mouseClick(Dialog().Control(IDC_WEB_LINK), Qt::LeftButton);
            QTest::mouseClick(Dialog().Control(IDC_CANCEL_SEARCH), Qt::LeftButton);
        };
        QTimer::singleShot(0, pressCancel);
        MessageRecorder recorder;
        Dialog().Button(IDC_START)->click();
        QVERIFY(duringSearch);
        QVERIFY(closeRefused);
        QCOMPARE(opened.size(), qsizetype{1});
        QCOMPARE(recorder.messages.size(), std::size_t{1});
        const QStringList written = FilesIn(output_);
        QCOMPARE(recorder.messages[0].text, Stopped(static_cast<int>(written.size())));
        QCOMPARE(written, QStringList{QStringLiteral("File0001.bmp")});
        QCOMPARE(ReadAll(output_ + QStringLiteral("/File0001.bmp")),
                 ReadAll(Fixture("engine/tiny.bmp")));
        VerifyIdleAfterSearch(Dialog());

        // The next search starts afresh: all eight.
        QVERIFY(QFile::remove(output_ + QStringLiteral("/File0001.bmp")));
        recorder.messages.clear();
        Dialog().Button(IDC_START)->click();
        QCOMPARE(recorder.messages.size(), std::size_t{1});
        QCOMPARE(recorder.messages[0].text, Report(8));
        QCOMPARE(FilesIn(output_).size(), qsizetype{8});
        VerifyIdleAfterSearch(Dialog());
    }

    // The engine's message with what failed below it, no report, and the window idle again.
    void failingSearchSaysWhatFailed() {
        const QString source = directory_->filePath(QStringLiteral("gone.img"));
        QVERIFY(WriteAll(source, "BM"));
        AnswerChooser(Dialog(), IDC_BROWSE_SOURCE, source);
        AnswerChooser(Dialog(), IDC_BROWSE_DESTINATION, output_);
        QVERIFY(QFile::remove(source));
        SelectRow(Dialog(), kBmpRow);
        MessageRecorder recorder;
        Dialog().Button(IDC_START)->click();
        QCOMPARE(recorder.messages.size(), std::size_t{1});
        QCOMPARE(recorder.messages[0].text,
                 QStringLiteral("Couldn't read file to scan.\n\nCannot read '%1': No such file "
                                "or directory.")
                     .arg(source));
        QCOMPARE(recorder.messages[0].title, QStringLiteral("Vantrelo"));
        QCOMPARE(recorder.messages[0].icon, QMessageBox::Critical);
        QCOMPARE(recorder.messages[0].owner, static_cast<QWidget*>(&Dialog()));
        VerifyIdleAfterSearch(Dialog());
    }

    // A chosen image is searched as the command line searches it: a raw CD image over its
    // user data, and a container that cannot be read says why in the one message.
    void aChosenImageIsReadAsTheDiskItHolds() {
        const QString image = directory_->filePath(QStringLiteral("sample.bin"));
        {
            const QByteArray tar = ReadAll(Fixture("engine/sample.tar"));
            std::vector<std::uint8_t> data(tar.begin(), tar.end());
            data.resize((data.size() + 2047) / 2048 * 2048, 0);
            std::vector<std::uint8_t> framed;
            std::uint32_t lba = 0;
            AppendSectors(framed, Framing::Mode1, lba, data);
            QVERIFY(WriteAll(image, QByteArray(reinterpret_cast<const char*>(framed.data()),
                                               static_cast<qsizetype>(framed.size()))));
        }
        AnswerChooser(Dialog(), IDC_BROWSE_SOURCE, image);
        AnswerChooser(Dialog(), IDC_BROWSE_DESTINATION, output_);
        Dialog().Button(IDC_SELECT_ALL)->click();
        MessageRecorder recorder;
        Dialog().Button(IDC_START)->click();
        QCOMPARE(recorder.messages.size(), std::size_t{1});
        QCOMPARE(recorder.messages[0].text, Report(3));
        QCOMPARE(ReadAll(output_ + QStringLiteral("/File0001.wav")),
                 ReadAll(Fixture("engine/tone.wav")));

        const QString broken = directory_->filePath(QStringLiteral("broken.E01"));
        QVERIFY(WriteAll(broken, QByteArray("EVF\x09\x0d\x0a\xff\x00\x01\x01\x00\x00\x00", 13) +
                                     QByteArray(100, 'x')));
        AnswerChooser(Dialog(), IDC_BROWSE_SOURCE, broken);
        MessageRecorder refused;
        Dialog().Button(IDC_START)->click();
        QCOMPARE(refused.messages.size(), std::size_t{1});
        QCOMPARE(refused.messages[0].text,
                 QStringLiteral("Couldn't read file to scan.\n\nCannot read '%1': segment "
                                "broken.E01 is damaged: its section headers do not hold.")
                     .arg(broken));
        QCOMPARE(refused.messages[0].title, QStringLiteral("Vantrelo"));
        VerifyIdleAfterSearch(Dialog());
    }

    // A long read (64 GiB of holes, a bitmap at the start): the status line comes to tell
    // the files found and the time left, and Cancel then stops it.
    void theStatusLineTellsTheFilesFoundAndTheTimeLeft() {
        const QString source = directory_->filePath(QStringLiteral("huge.img"));
        QFile huge(source);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.write(ReadAll(Fixture("engine/tiny.bmp"))) > 0);
        QVERIFY(huge.resize(qint64{64} << 30));
        huge.close();
        AnswerChooser(Dialog(), IDC_BROWSE_SOURCE, source);
        AnswerChooser(Dialog(), IDC_BROWSE_DESTINATION, output_);
        SelectRow(Dialog(), kBmpRow);
        const QRegularExpression withTimeLeft(
            QStringLiteral("^Searching \\*\\.BMP files\\.\\.\\. 1 found, [0-9]+:[0-9]{2} left$"));
        QString told;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (g_scanRunning == 0) return;
            const QString status = Dialog().StatusLine()->text();
            if (!withTimeLeft.match(status).hasMatch()) return;
            told = status;
            watch.stop();
            QTest::mouseClick(Dialog().Control(IDC_CANCEL_SEARCH), Qt::LeftButton);
        });
        watch.start();
        MessageRecorder recorder;
        Dialog().Button(IDC_START)->click();
        QVERIFY2(!told.isEmpty(), qPrintable(Dialog().StatusLine()->text()));
        QCOMPARE(recorder.messages.size(), std::size_t{1});
        QCOMPARE(recorder.messages[0].text, Stopped(1));
        VerifyIdleAfterSearch(Dialog());
    }

    void searchThatFindsNothingReportsZero() {
        const QString source = directory_->filePath(QStringLiteral("zeros.img"));
        QVERIFY(WriteAll(source, QByteArray(100000, '\0')));
        AnswerChooser(Dialog(), IDC_BROWSE_SOURCE, source);
        AnswerChooser(Dialog(), IDC_BROWSE_DESTINATION, output_);
        SelectRow(Dialog(), kBmpRow);
        MessageRecorder recorder;
        Dialog().Button(IDC_START)->click();
        QCOMPARE(recorder.messages.size(), std::size_t{1});
        QCOMPARE(recorder.messages[0].text, Report(0));
        VerifyIdleAfterSearch(Dialog());
    }

    // The report's second button hands the destination to the desktop's file manager.
    void theReportOpensTheDestination() {
        AnswerChooser(Dialog(), IDC_BROWSE_SOURCE, Fixture("engine/sample.tar"));
        AnswerChooser(Dialog(), IDC_BROWSE_DESTINATION, output_);
        SelectRow(Dialog(), kBmpRow);
        QList<QUrl> opened;
        SetOpenUrlHook([&opened](const QUrl& address) { opened << address; });
        MessageRecorder recorder;
        recorder.press = QStringLiteral("&Open destination");
        Dialog().Button(IDC_START)->click();
        QCOMPARE(recorder.messages.size(), std::size_t{1});
        QCOMPARE(recorder.messages[0].text, Report(2));
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(output_)});
        VerifyIdleAfterSearch(Dialog());
    }
};

QTEST_MAIN(RunControlTest)
#include "run_control_test.moc"
