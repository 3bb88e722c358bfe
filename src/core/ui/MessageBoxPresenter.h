#pragma once
// Shows the program's message boxes as Qt message boxes on the GUI thread. The box is owned
// by the active modal window, else by the main window. When a box closes and no window is
// active, the window active before it (or the modal one open, else the main window) is
// activated again, so the keyboard keeps working without a click.
#include "core/VornMessage.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class MessageBoxPresenter : public IMessagePresenter {
public:
    explicit MessageBoxPresenter(QWidget* mainWindow = nullptr);

    void SetMainWindow(QWidget* mainWindow);
    int ShowMessageBox(const QString& Caption, const QString& Text, int Flags) override;

    // The owner a box shown now would get.
    QWidget* Owner() const;

    // CR LF, CR and LF line breaks as the box shows them.
    static QString DisplayText(const QString& Text);

private:
    int showBox(const QString& Caption, const QString& Text, int Flags);

    QPointer<QWidget> mainWindow_;
};
