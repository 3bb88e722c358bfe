#pragma once
// A progress window without widgets for the connect tests: keeps the lines as the window
// would show them, every call in order, and waits in an event loop in ShowModal.
// Registers itself as the connect's window for its lifetime.
#include "operations/Connect.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QEventLoop;

class RecordingF10Window : public IF10Window {
public:
    struct Event {
        enum class Kind { AddLine, ReplaceLastLine, EnableCancel, ModalResult, StatusBar, Clear } kind;
        QString text;
        int value = 0; // EnableCancel 1/0, the modal result, the status panel
        bool onGuiThread = false;
    };

    RecordingF10Window();
    ~RecordingF10Window() override;

    void AddLine(const QString& Text) override;
    void ReplaceLastLine(const QString& Text) override;
    void EnableCancel(bool Enabled) override;
    void SetModalResult(int Result) override;
    void SetStatusBar(const QString& Text, int Panel) override;
    void Clear() override;
    int ShowModal() override;

    QStringList lines;
    std::vector<Event> events;
    bool cancelEnabled = false;
    int modalResult = 0;
    // Called after each recorded event (a test may abort the connect from here).
    std::function<void(const Event&)> onEvent;

    // The status texts, in order, as (panel, text).
    std::vector<std::pair<int, QString>> StatusTexts() const;

private:
    void record(Event e);
    QEventLoop* loop_ = nullptr;
    bool done_ = false;
};
