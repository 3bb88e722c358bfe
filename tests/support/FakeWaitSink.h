#pragma once
// A wait-window sink that keeps what the window would show and the order of the calls.
// Register it with SetWaitWindowSink.
#include "core/MB.h"

#include <QString>
#include <QStringList>

class FakeWaitSink : public IWaitWindowSink {
public:
    static std::shared_ptr<FakeWaitSink> Install();

    void MsgShowConverting(const QString& Msg) override;
    void MsgShowLoading() override;
    void MsgSetLineNumber(const QString& Number) override;
    void MsgClose() override;
    void MsgSetCancel(std::function<void()> OnCancel) override { this->OnCancel = std::move(OnCancel); }

    // "Converting <msg>", "Loading", "Line <n>", "Close".
    QStringList Events;
    bool AllOnGuiThread = true;
    bool Visible = false;
    bool ConMesVisible = false;
    bool LineVisible = false;
    QString ConMesText;
    QString LineText = QStringLiteral("1");
    std::function<void()> OnCancel; // the window's "Cancel" while offered

private:
    void note(const QString& event);
};
