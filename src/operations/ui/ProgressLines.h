#pragma once
// What the connect's and the retrieval's progress windows share: the step lines in a read-only
// memo in tool-tip colours with the last line in view, a modal result the worker may give
// before the window is shown, and the keyboard given back once the window has closed.
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QPlainTextEdit;
class QWidget;

class TProgressLines {
public:
    // Creates the memo on Parent (which owns it) with its object name and least size.
    QPlainTextEdit* CreateMemo(QWidget* Parent, const QString& Name, int MinWidth, int MinHeight);

    void Add(const QString& Text);
    // Replaces the last line (appends it when there is none).
    void ReplaceLast(const QString& Text);
    void Clear();
    QStringList Lines() const { return lines_; }

private:
    void show();

    QPlainTextEdit* memo_ = nullptr;
    QStringList lines_;
};

class TPendingResult {
public:
    // Closes Window with Result, or keeps Result for the next showing while it is hidden.
    void Set(QDialog& Window, int Result);
    void Clear();
    // A kept result at once, else what Show (Window's modal showing) returns. Once Window has
    // closed, a window is active again: the one active before, else Window's owner.
    int ShowModal(QDialog& Window, const std::function<int()>& Show);

private:
    bool pending_ = false;
    int result_ = 0;
};
