// A path edit: takes a path typed or pasted into it, and a file or folder dropped on it.
// What it is given is handed on once the event that ended it is over (the change of focus,
// the drop), so that a refusal's message box never opens inside that event.
#pragma once

#include <QLineEdit>
#include <optional>

class QMimeData;

namespace vantrelo {

class PathField : public QLineEdit {
    Q_OBJECT

  public:
    explicit PathField(QWidget* parent);

    // Whether the user may type into it or drop on it. One that takes nothing is drawn as
    // read-only edits are: on the window's colour.
    void SetTakesTyping(bool takes);

    // A path typed and not handed on yet (the edit still has the focus, or its hand-over is
    // queued); taking it here hands it on instead.
    std::optional<QString> TakeTypedPath();

  signals:
    // The user finished editing (Enter, or the focus left) a text that changed, or dropped
    // one local file or folder: the path as given.
    void pathGiven(const QString& path);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void HandOnLater(const QString& path);

    std::optional<QString> queued_;
};

// The one local file or folder that a drag carries; empty when it carries anything else.
QString DroppedLocalPath(const QMimeData* data);

}  // namespace vantrelo
