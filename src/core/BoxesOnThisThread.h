#pragma once
// The boxes a thread asked for while a scope lived, for a step that logs why something it
// called failed when the callee told the user only in a box (the conversion after a retrieval).
#include <QString>
#include <QStringList>

// While one lives, the text of every box asked for on its thread (VornMessageBox,
// ThreadSafeMessageBox) is kept in it and in the scopes around it.
class TBoxesOnThisThread {
public:
    TBoxesOnThisThread();
    ~TBoxesOnThisThread();
    TBoxesOnThisThread(const TBoxesOnThisThread&) = delete;
    TBoxesOnThisThread& operator=(const TBoxesOnThisThread&) = delete;

    const QStringList& Texts() const { return texts_; }

    // Called by the message box for each box asked for.
    static void Note(const QString& Text);

private:
    TBoxesOnThisThread* outer_;
    QStringList texts_;
};
