// Start-up: the program's directory becomes the working directory, the system's version is
// recorded, a missing catalogue ends the program before its window shows, and otherwise
// the window runs modally until it is closed.
#include <QApplication>
#include <QFile>
#include <QSysInfo>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "tests/ui/ui_test_support.h"
#include "ui/program_start_up.h"

using namespace vantrelo;
using namespace vantrelo::testing;

namespace {

// The directory of the running test program, as the kernel knows it.
QString OwnDirectory() {
    return QString::fromStdString(
        std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
}

// The kernel's major version, from its release text ("6.1.0-18-amd64": 6).
int KernelMajorVersion() {
    return QSysInfo::kernelVersion().section(QLatin1Char('.'), 0, 0).toInt();
}

// Counts the main window's appearances.
class ShowCounter : public QObject {
  public:
    int shown = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("IDD_MAIN")) {
            ++shown;
        }
        return false;
    }
};

// One list row per section of the catalogue.
int SectionsOfShippedCatalogue() {
    QFile file(QStringLiteral(VANTRELO_SHIPPED_CATALOGUE));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    int sections = 0;
    while (!file.atEnd()) {
        if (file.readLine().startsWith('[')) ++sections;
    }
    return sections;
}

}  // namespace

class StartUpTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { ResetSharedState(); }

    // Started from a directory that holds a catalogue, the program still looks beside
    // itself, where there is none: the message, no window, exit code 0.
    void missingCatalogueEndsBeforeTheWindowShows() {
        const QString programDirectory = OwnDirectory();
        QVERIFY2(!QFile::exists(programDirectory + QStringLiteral("/Vantrelo.ini")),
                 "the test program's own directory must hold no catalogue");
        QTemporaryDir elsewhere;
        QVERIFY(QFile::copy(QStringLiteral(VANTRELO_SHIPPED_CATALOGUE),
                            elsewhere.filePath(QStringLiteral("Vantrelo.ini"))));
        QVERIFY(QDir::setCurrent(elsewhere.path()));

        ShowCounter counter;
        qApp->installEventFilter(&counter);
        MessageRecorder recorder;
        g_osMajorVersion = -1;
        const int result = RunStartUp();
        qApp->removeEventFilter(&counter);

        QCOMPARE(result, 0);
        QCOMPARE(QDir::currentPath(), QDir(programDirectory).canonicalPath());
        QCOMPARE(g_osMajorVersion, KernelMajorVersion());
        QVERIFY(g_osMajorVersion > 0);
        QCOMPARE(recorder.messages.size(), std::size_t{1});
        QCOMPARE(recorder.messages[0].text, QStringLiteral("Couldn't load file 'Vantrelo.ini'."));
        QCOMPARE(recorder.messages[0].title, QStringLiteral("Error"));
        QCOMPARE(recorder.messages[0].icon, QMessageBox::Critical);
        QCOMPARE(recorder.messages[0].owner, nullptr);
        QCOMPARE(counter.shown, 0);
    }

    // With the catalogue in the working directory, the window runs modally until Close.
    void mainWindowRunsModallyUntilClosed() {
        QTemporaryDir directory;
        QVERIFY(QFile::copy(QStringLiteral(VANTRELO_SHIPPED_CATALOGUE),
                            directory.filePath(QStringLiteral("Vantrelo.ini"))));
        QVERIFY(QDir::setCurrent(directory.path()));

        QString caption;
        int rows = -1;
        bool closed = false;
        std::function<void()> closeWhenShown = [&] {
            auto* dialog = qobject_cast<MainDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible()) {
                QTimer::singleShot(10, closeWhenShown);
                return;
            }
            caption = dialog->windowTitle();
            rows = dialog->FormatList()->rowCount();
            closed = dialog->close();
        };
        QTimer::singleShot(0, closeWhenShown);
        MessageRecorder recorder;
        QCOMPARE(RunMainDialog(), 0);
        QVERIFY(closed);
        QCOMPARE(caption, QStringLiteral("Vantrelo " VANTRELO_VERSION));
        QCOMPARE(rows, SectionsOfShippedCatalogue());
        QVERIFY(recorder.messages.empty());
    }
};

QTEST_MAIN(StartUpTest)
#include "start_up_test.moc"
