/*
 * Answers message boxes without showing them. ShowMessageBox notes the call, lets OnShow act, then
 * takes the next scripted answer, or DefaultAnswer once the script is used up. lock_ guards the
 * script and the call list, so a test can read them while another thread asks for boxes.
 */
#include "support/RecordingPresenter.h"

#include <QApplication>
#include <QThread>

std::shared_ptr<RecordingPresenter> RecordingPresenter::Install() {
    auto p = std::make_shared<RecordingPresenter>();
    SetMessagePresenter(p);
    return p;
}

// Adds to the answers still waiting; it does not replace them.
void RecordingPresenter::Script(std::initializer_list<int> answers) {
    std::lock_guard guard(lock_);
    answers_.insert(answers_.end(), answers);
}

int RecordingPresenter::ShowMessageBox(const QString& Caption, const QString& Text, int Flags) {
    Call call;
    call.Caption = Caption;
    call.Text = Text;
    call.Flags = Flags;
    call.OnGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    call.ActiveModal = QApplication::activeModalWidget();
    if (OnShow)
        OnShow(call);
    // Locked only after OnShow has run: the mutex is not recursive, and OnShow may call Script or
    // Calls. An answer scripted there can serve this same box, but Calls() does not list the box
    // yet.
    std::lock_guard guard(lock_);
    calls_.push_back(call);
    if (answers_.empty())
        return DefaultAnswer;
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

std::vector<RecordingPresenter::Call> RecordingPresenter::Calls() const {
    std::lock_guard guard(lock_);
    return calls_;
}

size_t RecordingPresenter::CallCount() const {
    std::lock_guard guard(lock_);
    return calls_.size();
}
