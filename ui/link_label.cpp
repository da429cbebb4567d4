/*
 * Turns a label into a clickable link by styling its text and emitting clicked() on a left press,
 * while other buttons keep QLabel's handling.
 */
#include "ui/link_label.h"

#include <QMouseEvent>

namespace vantrelo {

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setForegroundRole(QPalette::Link);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        emit clicked();
        return;
    }
    QLabel::mousePressEvent(event);
}

}  // namespace vantrelo
