#include "ui/start_options.h"

#include <QCommandLineParser>

namespace vantrelo {
namespace {

void DeclareOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Gets embedded files back out of disk images, archives and memory dumps."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(QCommandLineOption(
        QStringLiteral("catalogue"),
        QStringLiteral("Read the kinds from FILE instead of the catalogue the program looks for."),
        QStringLiteral("FILE")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("decompress"),
        QStringLiteral("Open the window with \"Search inside compressed files\" ticked.")));
    parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Show this help and end.")));
    parser.addOption(
        QCommandLineOption(QStringLiteral("version"), QStringLiteral("Show the version and end.")));
}

}  // namespace

StartOptions ParseStartOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    DeclareOptions(parser);
    StartOptions options;
    if (!parser.parse(arguments)) {
        options.error = parser.errorText();
        return options;
    }
    if (!parser.positionalArguments().isEmpty()) {
        options.error =
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first());
        return options;
    }
    options.help = parser.isSet(QStringLiteral("help"));
    options.version = parser.isSet(QStringLiteral("version"));
    options.catalogue = parser.value(QStringLiteral("catalogue"));
    options.decompress = parser.isSet(QStringLiteral("decompress"));
    if (parser.isSet(QStringLiteral("catalogue")) && options.catalogue.isEmpty()) {
        options.error = QStringLiteral("--catalogue needs a file name");
    }
    return options;
}

QString StartOptionsHelp() {
    QCommandLineParser parser;
    DeclareOptions(parser);
    return parser.helpText();
}

}  // namespace vantrelo
