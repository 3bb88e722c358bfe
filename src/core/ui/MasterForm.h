#pragma once
// Base of the program's dialogs and windows.
#include <QDialog>

class QScrollArea;

// Modal results as the dialogs set them with done(); closing the window or
// pressing Escape gives mrCancel, as a cancelled dialog always has here.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrClose = 8,
};

class TMasterForm : public QDialog {
    Q_OBJECT
public:
    explicit TMasterForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~TMasterForm() override;

    // Switches AutoScroll on, then shows the form modally; returns the modal
    // result (mrOk, mrCancel, or whatever value done() was given).
    virtual int ShowModal();

    bool AutoScroll() const { return autoScroll_; }
    void SetAutoScroll(bool on);

    // Optional content area inside a scroll area: a form that lays its controls
    // out on Body() gets scroll bars when it does not fit its window or the
    // screen. A form may instead set its own layout on itself; then AutoScroll
    // only keeps the window within the screen.
    QWidget* Body();

public slots:
    void reject() override;

private:
    void fitToScreen();

    bool autoScroll_ = false;
    QScrollArea* scrollArea_ = nullptr; // owned by this form (Qt parent)
    QWidget* body_ = nullptr;           // owned by the scroll area
};
