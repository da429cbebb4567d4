// A path edit: takes a path typed or pasted into it, and a file or folder dropped on it.
#pragma once

#include <QLineEdit>

class QMimeData;

namespace vantrelo {

class PathField : public QLineEdit {
    Q_OBJECT

  public:
    explicit PathField(QWidget* parent);

  signals:
    // The user finished editing (Enter, or the focus left) a text that changed, or dropped
    // one local file or folder: the path as given.
    void pathGiven(const QString& path);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// The one local file or folder that a drag carries; empty when it carries anything else.
QString DroppedLocalPath(const QMimeData* data);

}  // namespace vantrelo
