/*
 * Lends a caller's widget to a temporary modal dialog: the widget is reparented into it, the
 * dialog runs, and a local guard hands the widget back on the way out.
 */
#include "core/ui/DisplayFrameForm.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

bool ShowFrameDialog(QWidget* Frame, const QString& Caption, const std::function<int(QDialog&)>& Run) {
    if (!Frame)
        return false;
    // Declared before giveBack and so destroyed after it; the other way round the dialog would
    // delete the frame as its child.
    auto dialog = std::make_unique<QDialog>(QApplication::activeWindow());
    dialog->setObjectName(QStringLiteral("DisplayFrameForm"));
    dialog->setWindowTitle(Caption);
    // Read before setParent and the layout below change size and parent.
    const QSize frameSize = Frame->size();
    QPointer<QWidget> owner = Frame->parentWidget();
    const QPointer<QWidget> frame = Frame;

    auto* layout = new QVBoxLayout(dialog.get());
    layout->setContentsMargins(3, 0, 3, 0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog.get());
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    Frame->setParent(dialog.get());
    layout->addWidget(Frame, 0, Qt::AlignTop);
    layout->addWidget(buttons);
    // A frame 200 wide gives max(206, 230) = 230; one 300 wide gives 306.
    dialog->resize(std::max(frameSize.width() + 6, 230), frameSize.height() + 63);

    // The frame belongs to the caller: off the dialog before the dialog goes, whatever happens.
    struct GiveBack {
        const QPointer<QWidget>& frame;
        const QPointer<QWidget>& owner;
        ~GiveBack() {
            // Null when the frame was destroyed during the run; if only the owner was, the frame
            // ends up hidden and without a parent.
            if (frame) {
                frame->hide();
                frame->setParent(owner);
            }
        }
    } giveBack{frame, owner};
    Frame->show();
    const int result = Run ? Run(*dialog) : dialog->exec();
    return result == QDialog::Accepted;
}
