// The desktop program's command line: --catalogue FILE, --decompress, --help and --version.
#pragma once

#include <QString>
#include <QStringList>

namespace vantrelo {

struct StartOptions {
    // The catalogue the user named, as given; empty when none was.
    QString catalogue;
    // Search inside compressed data too (--decompress).
    bool decompress = false;
    bool help = false;
    bool version = false;
    // Why the command line is wrong; empty when it is not.
    QString error;
};

// arguments as QCoreApplication::arguments gives them, the program first (Qt has taken its
// own options out).
StartOptions ParseStartOptions(const QStringList& arguments);

// What --help prints.
QString StartOptionsHelp();

}  // namespace vantrelo
