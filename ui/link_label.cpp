/*
 * Emits clicked as soon as the left button goes down, without waiting for its release; other
 * buttons keep QLabel's handling.
 */
#include "ui/link_label.h"

#include <QMouseEvent>

namespace vantrelo {

void LinkLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        emit clicked();
        return;
    }
    QLabel::mousePressEvent(event);
}

}  // namespace vantrelo
