// A static text that tells when it is clicked, drawn as a link: the desktop's link colour,
// underlined.
#pragma once

#include <QLabel>

namespace vantrelo {

class LinkLabel : public QLabel {
    Q_OBJECT

  public:
    LinkLabel(const QString& text, QWidget* parent);

  signals:
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace vantrelo
