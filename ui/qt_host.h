// The engine's window: the main dialog's status line, progress bar and format list, its
// message boxes and its event loop.
#pragma once

#include <QIcon>
#include <QList>

#include "core/host.h"

namespace vantrelo {

class MainDialog;

class QtHost : public Host {
  public:
    explicit QtHost(MainDialog& dialog) : dialog_(dialog) {}

    void ShowMessage(const char* text, const char* title, MessageIcon icon,
                     MessageOwner owner) override;
    void SetStatusText(const char* text) override;
    void SetProgress(int percent) override;
    void PumpMessages() override;
    int ListRowCount() override;
    bool IsRowSelected(int row) override;
    void InsertListRow(int row, const char* extension, FormatCategory category, const char* type,
                       const char* name) override;
    void EndDialog(int result) override;

    int SelectedRowCount();

    // The row images, one per FormatCategory in category order.
    void SetRowImages(QList<QIcon> images) { rowImages_ = std::move(images); }

  private:
    MainDialog& dialog_;
    QList<QIcon> rowImages_;
};

}  // namespace vantrelo
