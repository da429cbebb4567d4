#include "ui/path_field.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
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
        emit pathGiven(PathFromTypedText(text()));
    });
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
    emit pathGiven(path);
}

}  // namespace vantrelo
