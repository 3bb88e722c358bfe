/*
 * Keeps a log of wait-window calls and mirrors in plain fields what the window would show. The
 * message methods defined here log through note first and then set the fields, so a test can check
 * the order in Events and the final state.
 */
#include "support/FakeWaitSink.h"

#include <QCoreApplication>
#include <QThread>

std::shared_ptr<FakeWaitSink> FakeWaitSink::Install() {
    auto s = std::make_shared<FakeWaitSink>();
    SetWaitWindowSink(s);
    return s;
}

void FakeWaitSink::note(const QString& event) {
    // The application object lives on the GUI thread. One call from elsewhere clears the flag, and
    // nothing here sets it again.
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        AllOnGuiThread = false;
    Events << event;
}

void FakeWaitSink::MsgShowConverting(const QString& Msg) {
    note(QStringLiteral("Converting ") + Msg);
    ConMesText = Msg;
    ConMesVisible = true;
    LineVisible = false;
    Visible = true;
}

void FakeWaitSink::MsgShowLoading() {
    note(QStringLiteral("Loading"));
    ConMesVisible = false;
    LineVisible = true;
    LineText = QStringLiteral("0");
    Visible = true;
}

void FakeWaitSink::MsgSetLineNumber(const QString& Number) {
    note(QStringLiteral("Line ") + Number);
    LineText = Number;
}

void FakeWaitSink::MsgClose() {
    note(QStringLiteral("Close"));
    Visible = false;
}
