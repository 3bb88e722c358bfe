#pragma once
// A maintenance operation's window without widgets: keeps the lines as the window would show
// them and the status texts in order, and waits in an event loop in ShowModal. Registers
// itself with the channel for its lifetime.
#include "operations/StepWindow.h"

#include <QEventLoop>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class RecordingStepWindow : public IStepWindow {
public:
    explicit RecordingStepWindow(TStepWindowChannel& Channel) : channel_(Channel) { channel_.Set(this); }
    ~RecordingStepWindow() override { channel_.Unregister(this); }

    void AddLine(const QString& Text) override { lines << Text; }
    void ReplaceLastLine(const QString& Text) override {
        if (lines.isEmpty())
            lines << Text;
        else
            lines.last() = Text;
    }
    void EnableCancel(bool) override {}
    void SetModalResult(int Result) override {
        modalResult = Result;
        ++results;
        done_ = true;
        if (loop_)
            loop_->exit(Result);
    }
    void SetStatusBar(const QString& Text, int Panel) override { status.emplace_back(Panel, Text); }
    void Clear() override {
        lines.clear();
        done_ = false;
    }
    int ShowModal() override {
        if (!done_) {
            QEventLoop loop;
            loop_ = &loop;
            loop.exec();
            loop_ = nullptr;
        }
        return modalResult;
    }

    QStringList lines;
    std::vector<std::pair<int, QString>> status;
    int modalResult = -1;
    int results = 0;

private:
    TStepWindowChannel& channel_;
    QEventLoop* loop_ = nullptr;
    bool done_ = false;
};
