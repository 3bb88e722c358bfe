#pragma once
// "Interval Definition": single or multiple recording intervals, asked by the wizards before the
// sequence dialog.
#include "core/LoggerType.h"

#include <QDialog>

class QRadioButton;

class TSingleOrMultipleInterval : public QDialog {
    Q_OBJECT
public:
    explicit TSingleOrMultipleInterval(QWidget* Parent = nullptr);
    // 0 cancelled, 1 single, 2 multiple; models 24, 27 and 32 get 1 without a question.
    static int Execute(TLoggerType Model, QWidget* Parent = nullptr);

    QRadioButton* SingleRbtn;
    QRadioButton* MultipleRbtn;
};
