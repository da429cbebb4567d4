// A static text that tells when it is clicked, for the web address.
#pragma once

#include <QLabel>

namespace vantrelo {

class LinkLabel : public QLabel {
    Q_OBJECT

  public:
    using QLabel::QLabel;

  signals:
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace vantrelo
