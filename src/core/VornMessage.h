#pragma once
// The program's message box, callable from any thread. The widget side registers a
// presenter at start-up; a worker's request reaches it on the GUI thread by a blocking
// queued call that carries the values (any length, any character), and the worker waits
// for the answer. Flag and result values are the Windows message-box ones, because
// callers compare against them.
#include <QString>
#include <memory>

// Buttons (low nibble of the flags).
inline constexpr int MB_OK = 0x0;
inline constexpr int MB_OKCANCEL = 0x1;
inline constexpr int MB_ABORTRETRYIGNORE = 0x2;
inline constexpr int MB_YESNOCANCEL = 0x3;
inline constexpr int MB_YESNO = 0x4;
inline constexpr int MB_RETRYCANCEL = 0x5;
inline constexpr int MB_CANCELTRYCONTINUE = 0x6;
inline constexpr int MB_TYPEMASK = 0xF;
// Icons.
inline constexpr int MB_ICONHAND = 0x10;
inline constexpr int MB_ICONERROR = 0x10;
inline constexpr int MB_ICONSTOP = 0x10;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONEXCLAMATION = 0x30;
inline constexpr int MB_ICONWARNING = 0x30;
inline constexpr int MB_ICONASTERISK = 0x40;
inline constexpr int MB_ICONINFORMATION = 0x40;
inline constexpr int MB_ICONMASK = 0xF0;
// Default button.
inline constexpr int MB_DEFBUTTON1 = 0x000;
inline constexpr int MB_DEFBUTTON2 = 0x100;
inline constexpr int MB_DEFBUTTON3 = 0x200;
inline constexpr int MB_DEFBUTTON4 = 0x300;
inline constexpr int MB_DEFMASK = 0xF00;
// Modality and window.
inline constexpr int MB_APPLMODAL = 0x0000;
inline constexpr int MB_SYSTEMMODAL = 0x1000;
inline constexpr int MB_TASKMODAL = 0x2000;
inline constexpr int MB_SETFOREGROUND = 0x10000;
inline constexpr int MB_TOPMOST = 0x40000;

// Results.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;

// Shows one box. Always called on the GUI thread; returns the ID* of the button pressed.
// Text lines are separated by CR (CR LF and LF are accepted too).
class IMessagePresenter {
public:
    virtual ~IMessagePresenter() = default;
    virtual int ShowMessageBox(const QString& Caption, const QString& Text, int Flags) = 0;
};

void SetMessagePresenter(std::shared_ptr<IMessagePresenter> presenter);
void ResetMessagePresenter();

// ThreadSafeMessageBox(Caption, Text, Flags, true) with MB_SETFOREGROUND added.
int VornMessageBox(const QString& Text, const QString& Caption, int Flags);

// Wait: shows the box (directly on the GUI thread, else through a blocking queued call)
// and returns the button pressed. Not Wait: queues the box and returns 0 at once.
// Without a presenter the request goes to the event log and the result is 0.
int ThreadSafeMessageBox(const QString& Caption, const QString& Text, int Flags, bool Wait);
