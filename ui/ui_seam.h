// Where the window waits for the user: message boxes, the two choosers and the desktop's
// browser and file manager. Each goes through here, so that tests can give the next answer
// in place of a person.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "core/host.h"

class QAbstractButton;
class QFileDialog;
class QMessageBox;
class QWidget;

namespace vantrelo {

// Called with the message box, fully set up, instead of showing it: the button the user
// presses, or null for OK.
using MessageHook = std::function<QAbstractButton*(QMessageBox& box)>;
// Called with the chooser, fully set up, instead of running it: the chosen path, or
// nothing for Cancel.
using ChooserHook = std::function<std::optional<QString>(QFileDialog& chooser)>;
using OpenUrlHook = std::function<void(const QUrl& address)>;

void SetMessageHook(MessageHook hook);
void SetChooserHook(ChooserHook hook);
void SetOpenUrlHook(OpenUrlHook hook);

// A modal message box with an OK button, and a second button when secondButton is given;
// owner null makes it stand alone. True when the second button was pressed.
bool ShowMessageBox(QWidget* owner, const QString& text, const QString& title, MessageIcon icon,
                    const QString& secondButton = {});

// Runs the chooser modally; the first selected path when it was confirmed.
std::optional<QString> RunChooser(QFileDialog& chooser);

// Hands the address to the desktop: a web address to its browser, a local folder to its
// file manager. Whether that worked is not reported.
void OpenWebAddress(const QUrl& address);

}  // namespace vantrelo
