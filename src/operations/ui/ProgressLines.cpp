/*
 * Keeps the step lines of a progress window and settles its modal result. The line list is the
 * master copy and the memo is refilled from it, so CreateMemo must come before any other change to
 * the lines.
 */
#include "operations/ui/ProgressLines.h"

#include "core/ui/WindowActivation.h"

#include <QApplication>
#include <QDialog>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>

QPlainTextEdit* TProgressLines::CreateMemo(QWidget* Parent, const QString& Name, int MinWidth, int MinHeight) {
    memo_ = new QPlainTextEdit(Parent);
    memo_->setObjectName(Name);
    memo_->setReadOnly(true);
    QPalette pal = memo_->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::Text, pal.color(QPalette::ToolTipText));
    memo_->setPalette(pal);
    memo_->setMinimumSize(MinWidth, MinHeight);
    return memo_;
}

void TProgressLines::show() {
    memo_->setPlainText(lines_.join(QLatin1Char('\n')));
    // Refilling the text resets the cursor; moving it to the end scrolls the newest line into
    // view.
    memo_->moveCursor(QTextCursor::End);
}

void TProgressLines::Add(const QString& Text) {
    lines_ << Text;
    show();
}

void TProgressLines::ReplaceLast(const QString& Text) {
    if (lines_.isEmpty())
        lines_ << Text;
    else
        lines_.last() = Text;
    show();
}

void TProgressLines::Clear() {
    lines_.clear();
    memo_->clear();
}

void TPendingResult::Set(QDialog& Window, int Result) {
    // done() on a hidden window would not end a showing that starts later, so the result waits for
    // ShowModal.
    if (!Window.isVisible()) {
        pending_ = true;
        result_ = Result;
        return;
    }
    Window.done(Result);
}

void TPendingResult::Clear() {
    pending_ = false;
    result_ = 0;
}

int TPendingResult::ShowModal(QDialog& Window, const std::function<int()>& Show) {
    if (pending_) {
        // A kept result serves one call only.
        pending_ = false;
        return result_;
    }
    // QPointer turns null if that window is destroyed during the run.
    const QPointer<QWidget> before = QApplication::activeWindow();
    const int result = Show();
    // A box of the run hands the keyboard back to this window, which closes after it: left so,
    // no window would be active.
    ReturnActivation(before, Window.parentWidget());
    return result;
}
