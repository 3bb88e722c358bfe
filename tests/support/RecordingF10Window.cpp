/*
 * Stands in for the connect's progress window and keeps a log of the calls made to it. The methods
 * first update the visible state (lines, cancelEnabled, modalResult) and then go through record,
 * so an onEvent callback sees the state after the call. SetModalResult and ShowModal meet through
 * done_ and loop_, whichever of them comes first.
 */
#include "support/RecordingF10Window.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

RecordingF10Window::RecordingF10Window() {
    SetF10Window(this);
}
RecordingF10Window::~RecordingF10Window() {
    UnregisterF10Window(this);
}

// Sets the thread flag itself, so callers leave it out, and hands the callback the stored event.
void RecordingF10Window::record(Event e) {
    e.onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    events.push_back(e);
    if (onEvent)
        onEvent(events.back());
}

void RecordingF10Window::AddLine(const QString& Text) {
    lines << Text;
    record({Event::Kind::AddLine, Text});
}

void RecordingF10Window::ReplaceLastLine(const QString& Text) {
    if (lines.isEmpty())
        lines << Text;
    else
        lines.last() = Text;
    record({Event::Kind::ReplaceLastLine, Text});
}

void RecordingF10Window::EnableCancel(bool Enabled) {
    cancelEnabled = Enabled;
    record({Event::Kind::EnableCancel, {}, Enabled ? 1 : 0});
}

void RecordingF10Window::SetModalResult(int Result) {
    modalResult = Result;
    // Set before the loop is told to exit, so a result that comes before ShowModal is kept and
    // ShowModal returns it without waiting.
    done_ = true;
    record({Event::Kind::ModalResult, {}, Result});
    if (loop_)
        loop_->exit(Result);
}

void RecordingF10Window::SetStatusBar(const QString& Text, int Panel) {
    record({Event::Kind::StatusBar, Text, Panel});
}

// Makes the window ready for another ShowModal that waits. The event log and the last modalResult
// stay.
void RecordingF10Window::Clear() {
    lines.clear();
    done_ = false;
    record({Event::Kind::Clear, {}});
}

int RecordingF10Window::ShowModal() {
    if (!done_) {
        QEventLoop loop;
        loop_ = &loop;
        loop.exec();
        // The loop lives on this stack frame; a later SetModalResult must not reach it through a
        // stale pointer.
        loop_ = nullptr;
    }
    return modalResult;
}

std::vector<std::pair<int, QString>> RecordingF10Window::StatusTexts() const {
    std::vector<std::pair<int, QString>> out;
    for (const Event& e : events)
        if (e.kind == Event::Kind::StatusBar)
            out.emplace_back(e.value, e.text);
    return out;
}
