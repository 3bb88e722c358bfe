#pragma once
// A message presenter that shows nothing: it records every box asked for and answers from
// a script (then with DefaultAnswer). Register it with SetMessagePresenter.
#include "core/VornMessage.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

class RecordingPresenter : public IMessagePresenter {
public:
    struct Call {
        QString Caption;
        QString Text;
        int Flags = 0;
        bool OnGuiThread = false;
        QPointer<QWidget> ActiveModal; // the modal window open when the box was asked for
    };

    // Registers a new recorder as the program's presenter.
    static std::shared_ptr<RecordingPresenter> Install();

    void Script(std::initializer_list<int> answers);
    int DefaultAnswer = IDOK;
    // Runs on the GUI thread while the "box" is up, before it answers.
    std::function<void(const Call&)> OnShow;

    int ShowMessageBox(const QString& Caption, const QString& Text, int Flags) override;

    std::vector<Call> Calls() const;
    size_t CallCount() const;

private:
    mutable std::mutex lock_;
    std::deque<int> answers_;
    std::vector<Call> calls_;
};
