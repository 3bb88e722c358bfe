/*
 * Turns Windows-style message box flags into a QMessageBox and the user's answer back into an ID
 * code. ShowMessageBox remembers the active window, lets showBox build and run the box, then
 * passes both windows to ReturnActivation. showBox takes its buttons from buttonsFor and its icon
 * from iconFor, and falls back on closedResult when no listed button was clicked or the box was
 * destroyed while open.
 */
#include "core/ui/MessageBoxPresenter.h"

#include "core/ui/WindowActivation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The result is stored beside the button because Retry stands for both IDRETRY and IDTRYAGAIN, and
// Ignore for both IDIGNORE and IDCONTINUE.
struct ButtonChoice {
    QMessageBox::StandardButton button;
    int result;
};

// The order matters: the default-button index in the flags counts along this list. An unlisted
// type gets a lone OK.
std::vector<ButtonChoice> buttonsFor(int flags) {
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {
            {QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL:
        return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_CANCELTRYCONTINUE:
        return {{QMessageBox::Cancel, IDCANCEL},
                {QMessageBox::Retry, IDTRYAGAIN},
                {QMessageBox::Ignore, IDCONTINUE}};
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon iconFor(int flags) {
    switch (flags & MB_ICONMASK) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// A box closed without a button press (Escape, window close) answers like the cancel
// button; boxes without one answer with their safest choice.
int closedResult(int flags) {
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
    case MB_CANCELTRYCONTINUE:
        return IDCANCEL;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNO:
        return IDNO;
    default:
        return IDOK;
    }
}

} // namespace

MessageBoxPresenter::MessageBoxPresenter(QWidget* mainWindow) : mainWindow_(mainWindow) {}

void MessageBoxPresenter::SetMainWindow(QWidget* mainWindow) {
    mainWindow_ = mainWindow;
}

QWidget* MessageBoxPresenter::Owner() const {
    // An open modal dialog blocks input to the main window, so the box has to belong to the
    // dialog.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return mainWindow_.data();
}

QString MessageBoxPresenter::DisplayText(const QString& Text) {
    QString s = Text;
    // Pairs go first: replacing lone CRs first would turn one CR LF into two line breaks.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

int MessageBoxPresenter::ShowMessageBox(const QString& Caption, const QString& Text, int Flags) {
    const QPointer<QWidget> before = QApplication::activeWindow();
    const int result = showBox(Caption, Text, Flags);
    // The window it came from may have gone while the box was up (or the window manager gives
    // the focus to none).
    ReturnActivation(before, mainWindow_);
    return result;
}

int MessageBoxPresenter::showBox(const QString& Caption, const QString& Text, int Flags) {
    // Parented to its owner, the box goes with it should the owner be destroyed while the
    // box is open; the guard tells.
    QPointer<QMessageBox> box = new QMessageBox(Owner());
    box->setWindowTitle(Caption);
    box->setTextFormat(Qt::PlainText);
    box->setText(DisplayText(Text));
    box->setIcon(iconFor(Flags));

    std::vector<std::pair<QAbstractButton*, int>> added;
    for (const ButtonChoice& c : buttonsFor(Flags)) {
        QPushButton* b = box->addButton(c.button);
        if (c.result == IDTRYAGAIN)
            b->setText(QStringLiteral("Try Again"));
        else if (c.result == IDCONTINUE)
            b->setText(QStringLiteral("Continue"));
        else if (c.result == IDCANCEL)
            box->setEscapeButton(b);
        added.emplace_back(b, c.result);
    }
    // The field holds the index shifted up by eight bits: 0x100 gives 1, which is No in a Yes/No
    // box. An index past the last button leaves the choice to Qt.
    const size_t defaultIndex = static_cast<size_t>((Flags & MB_DEFMASK) >> 8);
    if (defaultIndex < added.size())
        box->setDefaultButton(static_cast<QPushButton*>(added[defaultIndex].first));
    // setWindowFlag hides a widget that is already visible, so this comes before the show() below.
    if ((Flags & (MB_TOPMOST | MB_SYSTEMMODAL)) != 0)
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if ((Flags & MB_SETFOREGROUND) != 0) {
        box->show();
        box->raise();
        box->activateWindow();
    }

    box->exec();
    // Null when the owner was destroyed during exec() and took the box with it, so nothing may be
    // read from it.
    if (box.isNull())
        return closedResult(Flags);
    // Takes over deletion; otherwise the box would stay allocated after the call, for as long as
    // its owner lives.
    const std::unique_ptr<QMessageBox> done(box.data());
    QAbstractButton* clicked = done->clickedButton();
    for (const auto& [button, result] : added)
        if (button == clicked)
            return result;
    return closedResult(Flags);
}
