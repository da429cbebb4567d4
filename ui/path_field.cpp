#include "ui/path_field.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPalette>
#include <QTimer>
#include <QUrl>

#include "ui/qt_path_text.h"

namespace vantrelo {

PathField::PathField(QWidget* parent) : QLineEdit(parent) {
    setAcceptDrops(true);
    // Only a change the user made is handed on: a refused path, shown back, is not asked
    // about again when the focus leaves.
    connect(this, &QLineEdit::editingFinished, this, [this] {
        if (!isModified()) return;
        setModified(false);
        HandOnLater(PathFromTypedText(text()));
    });
}

void PathField::HandOnLater(const QString& path) {
    queued_ = path;
    QTimer::singleShot(0, this, [this] {
        if (!queued_) return;
        const QString given = *queued_;
        queued_.reset();
        emit pathGiven(given);
    });
}

std::optional<QString> PathField::TakeTypedPath() {
    if (queued_) {
        std::optional<QString> given = queued_;
        queued_.reset();
        return given;
    }
    if (isReadOnly() || !isModified()) return std::nullopt;
    setModified(false);
    return PathFromTypedText(text());
}

// An empty palette inherits every colour again.
void PathField::SetTakesTyping(bool takes) {
    setReadOnly(!takes);
    QPalette look;
    if (!takes) look.setBrush(QPalette::Base, palette().brush(QPalette::Window));
    setPalette(look);
}

QString DroppedLocalPath(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile()) return {};
    return urls.first().toLocalFile();
}

// While a search runs the edit takes nothing, dropped or typed.
void PathField::dragEnterEvent(QDragEnterEvent* event) {
    if (isReadOnly() || DroppedLocalPath(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void PathField::dragMoveEvent(QDragMoveEvent* event) {
    if (isReadOnly() || DroppedLocalPath(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void PathField::dropEvent(QDropEvent* event) {
    const QString path = DroppedLocalPath(event->mimeData());
    if (isReadOnly() || path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    HandOnLater(path);
}

}  // namespace vantrelo
