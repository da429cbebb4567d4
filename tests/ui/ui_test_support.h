// What the desktop tests share: answering message boxes and choosers in place of a person,
// the fixtures, and a clean start for the globals the window and the engine share.
#pragma once

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "core/globals.h"
#include "core/path_text.h"
#include "ui/main_dialog.h"
#include "ui/ui_seam.h"

namespace vantrelo::testing {

struct ShownMessage {
    QString text;
    QString title;
    QMessageBox::Icon icon;
    QWidget* owner;
    QStringList buttons;
};

// Takes every message box in place of the user, who presses OK, or the button whose text
// is press.
class MessageRecorder {
  public:
    MessageRecorder() {
        SetMessageHook([this](QMessageBox& box) -> QAbstractButton* {
            QStringList buttons;
            for (QAbstractButton* button : box.buttons()) buttons << button->text();
            messages.push_back(
                {box.text(), box.windowTitle(), box.icon(), box.parentWidget(), buttons});
            if (onMessage) onMessage(messages.back());
            for (QAbstractButton* button : box.buttons()) {
                if (!press.isEmpty() && button->text() == press) return button;
            }
            return nullptr;
        });
    }
    ~MessageRecorder() { SetMessageHook({}); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    std::vector<ShownMessage> messages;
    std::function<void(const ShownMessage&)> onMessage;
    QString press;
};

inline void ResetSharedState() {
    g_stopRequested = 0;
    g_filesFound = 0;
    g_scanRunning = 0;
    std::memset(g_sourcePath, 0, sizeof g_sourcePath);
    std::memset(g_destinationPath, 0, sizeof g_destinationPath);
    SetMessageHook({});
    SetChooserHook({});
    SetOpenUrlHook({});
}

// Presses a Browse button and answers its chooser: a path, or Cancel for nothing.
inline void AnswerChooser(MainDialog& dialog, int browseId, std::optional<QString> answer) {
    SetChooserHook([answer](QFileDialog&) { return answer; });
    dialog.Button(browseId)->click();
    SetChooserHook({});
}

inline QString Fixture(const char* name) {
    return QStringLiteral(VANTRELO_FIXTURES "/") + QString::fromLatin1(name);
}

inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

inline bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

inline QString PathInBuffer(const char16_t* units) {
    return QFile::decodeName(QByteArray::fromStdString(PathUnitsToString(units)));
}

inline QStringList FilesIn(const QString& directory) {
    return QDir(directory).entryList(QDir::Files, QDir::Name);
}

}  // namespace vantrelo::testing
