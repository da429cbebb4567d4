// Start-up: the program's directory becomes the working directory, the system's version is
// recorded, a missing catalogue ends the program before its window shows, and otherwise
// the window runs modally until it is closed.
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "tests/ui/ui_test_support.h"
#include "ui/program_start_up.h"
#include "ui/start_options.h"

using namespace vantrelo;
using namespace vantrelo::testing;

namespace {

// The directory of the running test program, as the kernel knows it.
QString OwnDirectory() {
    // The kernel keeps this link pointing at the running executable as an absolute path, so the
    // result does not change when a test moves the working directory.
    return QString::fromStdString(
        std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
}

// Counts the main window's appearances.
class ShowCounter : public QObject {
  public:
    int shown = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Installed on the application object, the filter sees the events of the application's
        // objects, so the window need not exist yet when counting starts; it is recognised by its
        // object name alone.
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("IDD_MAIN")) {
            ++shown;
        }
        // False lets the event go on to its receiver, so watching does not alter what the window
        // does.
        return false;
    }
};

// One list row per section of the catalogue.
int SectionsOfShippedCatalogue() {
    // A file that cannot be opened gives -1, which no list can have as its row count.
    QFile file(QStringLiteral(VANTRELO_SHIPPED_CATALOGUE));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    int sections = 0;
    while (!file.atEnd()) {
        // Only a line whose very first byte is the bracket counts; keys and indented text do not.
        if (file.readLine().startsWith('[')) ++sections;
    }
    return sections;
}

}  // namespace

// Qt Test runs each private slot as a test, calls init before it, and takes the rows of
// startOptions from startOptions_data. All of them share one process, and init resets the globals
// and hooks but not the working directory, so a test that depends on the directory sets it itself.
class StartUpTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { ResetSharedState(); }

    // Started from a directory that holds a catalogue, the program still looks beside
    // itself, where there is none: the message, no window, exit code 0.
    void missingCatalogueEndsBeforeTheWindowShows() {
        const QString programDirectory = OwnDirectory();
        // With a catalogue here the window would open, and since nothing in this test closes it,
        // RunStartUp would not return.
        QVERIFY2(!QFile::exists(programDirectory + QStringLiteral("/Vantrelo.ini")),
                 "the test program's own directory must hold no catalogue");
        QTemporaryDir elsewhere;
        QVERIFY(QFile::copy(QStringLiteral(VANTRELO_SHIPPED_CATALOGUE),
                            elsewhere.filePath(QStringLiteral("Vantrelo.ini"))));
        // The starting directory does hold a catalogue, so a program that looked there would show
        // its window and fail the checks below.
        QVERIFY(QDir::setCurrent(elsewhere.path()));

        ShowCounter counter;
        qApp->installEventFilter(&counter);
        MessageRecorder recorder;
        const int result = RunStartUp();
        qApp->removeEventFilter(&counter);

        QCOMPARE(result, 0);
        // The current path is reported with symbolic links resolved, so the expected one is made
        // canonical before comparing.
        QCOMPARE(QDir::currentPath(), QDir(programDirectory).canonicalPath());
        // QCOMPARE leaves the test when it fails, so messages[0] is not reached while the list is
        // empty.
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
        // The callback names itself to be scheduled again, which needs a declared std::function
        // rather than auto. It and the variables it captures by reference outlive the modal loop,
        // because RunMainDialog returns before they go out of scope.
        std::function<void()> closeWhenShown = [&] {
            auto* dialog = qobject_cast<MainDialog*>(QApplication::activeModalWidget());
            // Until the modal window exists the cast gives null; either way the check is repeated
            // after 10 ms.
            if (dialog == nullptr || !dialog->isVisible()) {
                QTimer::singleShot(10, closeWhenShown);
                return;
            }
            // Everything wanted from the dialog is read before close(), which ends the modal run.
            caption = dialog->windowTitle();
            rows = dialog->FormatList()->rowCount();
            closed = dialog->close();
        };
        // The timer has to be set before the blocking call: it fires once the modal event loop is
        // running, and without it nothing would close the window.
        QTimer::singleShot(0, closeWhenShown);
        MessageRecorder recorder;
        // RunMainDialog is called directly because RunStartUp would first move to the program's
        // own directory, away from the catalogue copied here.
        QCOMPARE(RunMainDialog(), 0);
        // This comes before the row check: rows starts at -1, the same value a failed count gives,
        // so the two may be compared only once the callback has run to its end.
        QVERIFY(closed);
        QCOMPARE(caption, QStringLiteral("Vantrelo " VANTRELO_VERSION));
        QCOMPARE(rows, SectionsOfShippedCatalogue());
        QVERIFY(recorder.messages.empty());
    }

    void startOptions_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<bool>("help");
        QTest::addColumn<bool>("version");
        QTest::addColumn<bool>("wrong");
        // Values follow the order of the columns above and must have their types; Qt Test turns a
        // plain literal into a QString. An empty catalogue in a row that is not wrong means that
        // none was named.
        QTest::newRow("none") << QStringList{} << QString() << false << false << false;
        QTest::newRow("catalogue")
            << QStringList{"--catalogue", "my.ini"} << "my.ini" << false << false << false;
        QTest::newRow("catalogue=")
            << QStringList{"--catalogue=/etc/x.ini"} << "/etc/x.ini" << false << false << false;
        QTest::newRow("help") << QStringList{"--help"} << QString() << true << false << false;
        QTest::newRow("-h") << QStringList{"-h"} << QString() << true << false << false;
        QTest::newRow("version") << QStringList{"--version"} << QString() << false << true << false;
        QTest::newRow("no file") << QStringList{"--catalogue"} << QString() << false << false
                                 << true;
        // An empty name is an error, so it cannot pass for the case where the option was not
        // given.
        QTest::newRow("empty file")
            << QStringList{"--catalogue="} << QString() << false << false << true;
        QTest::newRow("unknown") << QStringList{"--kinds"} << QString() << false << false << true;
        QTest::newRow("a path alone")
            << QStringList{"disk.img"} << QString() << false << false << true;
    }
    void startOptions() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, catalogue);
        QFETCH(bool, help);
        QFETCH(bool, version);
        QFETCH(bool, wrong);
        // The program's name goes first, as in a real argument list, so the parser meets the row's
        // arguments from the second element on.
        const StartOptions options =
            ParseStartOptions(QStringList{QStringLiteral("vantrelo")} + arguments);
        QCOMPARE(options.error.isEmpty(), !wrong);
        // For a wrong command line only the presence of an error is checked, not the other fields.
        if (wrong) return;
        QCOMPARE(options.catalogue, catalogue);
        QCOMPARE(options.help, help);
        QCOMPARE(options.version, version);
    }

    // --catalogue FILE names the file from where the program was started, although the
    // program then works in its own directory; a missing one is named in the message.
    void theNamedCatalogueIsRead() {
        QTemporaryDir directory;
        QVERIFY(WriteAll(directory.filePath(QStringLiteral("mine.ini")),
                         "[ONE]\ntype=Other\nname=First\nheader_0=01\n"
                         "[TWO]\ntype=Audio\nname=Second\nheader_0=02\n"));
        QVERIFY(QDir::setCurrent(directory.path()));
        int rows = -1;
        std::function<void()> closeWhenShown = [&] {
            auto* dialog = qobject_cast<MainDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible()) {
                QTimer::singleShot(10, closeWhenShown);
                return;
            }
            rows = dialog->FormatList()->rowCount();
            dialog->close();
        };
        QTimer::singleShot(0, closeWhenShown);
        MessageRecorder recorder;
        // The name is relative, yet the file is found although the run ends in the program's
        // directory, as checked below; it must therefore be resolved against the starting
        // directory.
        QCOMPARE(RunStartUp(QStringLiteral("mine.ini")), 0);
        QCOMPARE(rows, 2);
        QVERIFY(recorder.messages.empty());
        QCOMPARE(QDir::currentPath(), QDir(OwnDirectory()).canonicalPath());

        // The first run left the working directory at the program's own, so it is set back for
        // gone.ini to be looked for here.
        QVERIFY(QDir::setCurrent(directory.path()));
        // No closing timer is set this time, since a missing file ends the run before a window
        // appears. The recorder was empty after the first run, so the one message belongs to this
        // run.
        QCOMPARE(RunStartUp(QStringLiteral("gone.ini")), 0);
        QCOMPARE(recorder.messages.size(), std::size_t{1});
        QCOMPARE(recorder.messages[0].text,
                 QStringLiteral("Couldn't load file '%1'.")
                     .arg(directory.filePath(QStringLiteral("gone.ini"))));
    }

    // Without --catalogue, the user's own catalogue comes before the one beside the program.
    void theUsersOwnCatalogueIsReadFirst() {
        QTemporaryDir config;
        QVERIFY(QDir(config.path()).mkpath(QStringLiteral("vantrelo")));
        QVERIFY(WriteAll(config.filePath(QStringLiteral("vantrelo/Vantrelo.ini")),
                         "[MINE]\ntype=Other\nname=Mine\nheader_0=01\n"));
        // A null value means the variable was unset, as opposed to set but empty.
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        QStringList shown;
        std::function<void()> closeWhenShown = [&] {
            auto* dialog = qobject_cast<MainDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible()) {
                QTimer::singleShot(10, closeWhenShown);
                return;
            }
            for (int row = 0; row < dialog->FormatList()->rowCount(); ++row) {
                shown << dialog->FormatList()->item(row, 0)->text();
            }
            dialog->close();
        };
        QTimer::singleShot(0, closeWhenShown);
        MessageRecorder recorder;
        QCOMPARE(RunStartUp(), 0);
        qputenv("XDG_CONFIG_HOME", saved);
        // qputenv with a null value leaves the variable set to nothing, so one that was unset
        // before is removed again.
        if (saved.isNull()) qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(shown, QStringList{QStringLiteral("MINE")});
        QVERIFY(recorder.messages.empty());
    }

    // The program's own command line, without a display: what --help lists is what its
    // manual page describes, and the page's header carries the version.
    void theProgramsOptionsAndItsManualPage() {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM goes too, because a platform named there, such as offscreen, would let
        // Qt start without a display.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            environment.remove(QString::fromLatin1(name));
        }
        program.setProcessEnvironment(environment);
        // Each call waits for the process to end, so its exit code and output are complete when
        // they are read.
        auto run = [&program](const QStringList& arguments) {
            program.start(QStringLiteral(VANTRELO_GUI_PROGRAM), arguments);
            program.waitForFinished();
            return program.exitCode();
        };
        QCOMPARE(run({QStringLiteral("--version")}), 0);
        QCOMPARE(program.readAllStandardOutput(), QByteArray("vantrelo " VANTRELO_VERSION "\n"));
        QCOMPARE(run({QStringLiteral("--catalogue")}), 2);
        QVERIFY(program.readAllStandardError().contains("--catalogue"));
        // Exit code 2 stands for a wrong command line, while 1 below is a correct one that finds
        // no display.
        QCOMPARE(run({QStringLiteral("--all")}), 2);
        QCOMPARE(run({}), 1);
        QVERIFY(program.readAllStandardError().contains("no display"));
        QCOMPARE(run({QStringLiteral("--help")}), 0);
        const QString help = QString::fromLocal8Bit(program.readAllStandardOutput());

        QFile file(QStringLiteral(VANTRELO_MAN_PAGE));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString page = QString::fromUtf8(file.readAll());
        QVERIFY(page.startsWith(QStringLiteral(".TH VANTRELO 1 ")));
        QVERIFY2(page.section(QLatin1Char('\n'), 0, 0)
                     .contains(QStringLiteral("\"vantrelo " VANTRELO_VERSION "\"")),
                 qPrintable(page.section(QLatin1Char('\n'), 0, 0)));
        // The page's source writes a hyphen as a backslash and a hyphen; without this step --help
        // would stand there as \-\-help and not be found.
        page.replace(QStringLiteral("\\-"), QStringLiteral("-"));
        // An option must follow a line start, a space or a comma: "  -h, --help" gives -h and
        // --help, while the hyphen inside a word like so-called gives nothing.
        const QRegularExpression option(QStringLiteral("(?:^|[ ,])(--?[a-z][a-z-]*)"),
                                        QRegularExpression::MultilineOption);
        int options = 0;
        for (const QString& line : help.split(QLatin1Char('\n'))) {
            // Only lines indented by two spaces before a dash list options; options mentioned in
            // other help text are not counted.
            if (!line.startsWith(QLatin1String("  -"))) continue;
            for (const QRegularExpressionMatch& match : option.globalMatch(line)) {
                ++options;
                QVERIFY2(page.contains(match.captured(1)), qPrintable(match.captured(1)));
            }
        }
        // Without this count, help text in another layout would match nothing and the loop would
        // pass unnoticed. A new option in the help raises the number.
        QCOMPARE(options, 5);  // --catalogue, --decompress, -h, --help, --version
        QVERIFY(page.contains(QStringLiteral(".SH FILES")));
        QVERIFY(page.contains(QStringLiteral("$XDG_CONFIG_HOME/vantrelo/Vantrelo.ini")));
        QVERIFY(page.contains(QStringLiteral("/etc/vantrelo/Vantrelo.ini")));
    }
};

// The macro supplies a main that creates the QApplication these widget tests need. The .moc file
// is included because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(StartUpTest)
#include "start_up_test.moc"
