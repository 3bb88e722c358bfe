#pragma once
// The plumbing the connect and the retrieval share between their worker thread and their
// progress window: GUI updates queued to the GUI thread, a stand-in window for runs without
// one, the registered window, the worker's start and end behind the modal window, and the
// guard that turns an exception into its text.
#include "core/ShellWindow.h"
#include "platform/AppError.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <exception>
#include <functional>
#include <thread>

// Runs f on the GUI thread: directly when already there (or without an application), else
// queued; f holds copies of its values.
template <typename F> void OnGuiThread(F f) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        f();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
}

// Without a registered window: the lines are kept, status texts go to the shell, and
// ShowModal waits in an event loop for the worker's last call. Window is the progress
// window's interface; what else it has is for the derived stand-in.
template <class Window> class THeadlessWindow : public Window {
public:
    void AddLine(const QString& Text) override { lines_ << Text; }
    void ReplaceLastLine(const QString& Text) override {
        if (lines_.isEmpty())
            lines_ << Text;
        else
            lines_.last() = Text;
    }
    void EnableCancel(bool) override {}
    void SetStatusBar(const QString& Text, int Panel) override { ShellWindow().SetStatusText(Panel, Text); }
    void SetModalResult(int Result) override {
        result_ = Result;
        done_ = true;
        if (loop_)
            loop_->exit(Result);
    }
    void Clear() override {
        lines_.clear();
        done_ = false;
        result_ = 0;
    }
    int ShowModal() override {
        if (done_)
            return result_;
        QEventLoop loop;
        loop_ = &loop;
        loop.exec();
        loop_ = nullptr;
        return result_;
    }

private:
    QStringList lines_;
    QEventLoop* loop_ = nullptr;
    bool done_ = false;
    int result_ = 0;
};

// The window a run shows: the registered one, else the stand-in.
template <class Window> class TWindowSlot {
public:
    explicit TWindowSlot(Window& Headless) : headless_(Headless) {}
    void Set(Window* W) { registered_.store(W); }
    // Only the window that is registered is taken off.
    void Unregister(Window* W) { registered_.compare_exchange_strong(W, nullptr); }
    void Reset() { registered_.store(nullptr); }
    Window& Current() const {
        Window* w = registered_.load();
        return w ? *w : headless_;
    }

private:
    Window& headless_;
    std::atomic<Window*> registered_{nullptr};
};

// Runs Work on a worker thread while Window is shown modally; returns when the worker has
// ended. Work's last act is to give the window its modal result.
template <class Window> void RunBehindWindow(Window& W, const std::function<void()>& Work) {
    std::atomic<bool> finished{false};
    std::jthread worker([&Work, &finished] {
        Work();
        finished.store(true);
    });
    W.ShowModal();
    // Should the window have closed before the worker's last act, its boxes still need the
    // GUI thread until it ends.
    while (!finished.load())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
}

// Runs Body; an exception that leaves it goes to OnError as its text ("Unknown error" for
// anything that is not an exception class of ours or the library's), so no throw ends the
// program from a worker.
inline void GuardUnhandled(const std::function<void()>& Body, const std::function<void(const QString&)>& OnError) {
    try {
        Body();
    } catch (const AppError& e) {
        OnError(e.text());
    } catch (const std::exception& e) {
        OnError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        OnError(QStringLiteral("Unknown error"));
    }
}
