/*
 * Runs a table of models and user actions through TSingleOrMultipleInterval::Execute and checks
 * the number it returns: 1 for single, 2 for multiple, 0 for cancel. A watcher set up before the
 * call plays the user, and what it saw of the dialog is checked after Execute returns.
 */
#include "app/ui/SingleOrMultipleInterval.h"

#include "support/ModalAnswers.h"

#include <QRadioButton>
#include <gtest/gtest.h>

// Models 24, 27 and 32 record one interval only: 1 without the dialog. Any other model asks,
// "Single recording interval (default)" preselected.
TEST(SingleOrMultipleInterval, AskedExceptForTheSingleIntervalModels) {
    struct Row {
        int model;
        const char* answer; // what the user does: "single", "multiple", "cancel"; "" when not asked
        int expect;
    };
    // Model 26 lies between 24 and 27 yet is asked, so the exempt models are single values and not
    // a range.
    const Row rows[] = {
        {24, "", 1},        {27, "", 1},      {32, "", 1},         {2, "single", 1},
        {2, "multiple", 2}, {2, "cancel", 0}, {26, "multiple", 2}, {0, "single", 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "model " << r.model << " " << r.answer);
        bool shown = false;
        bool singleFirst = false;
        QString caption;
        const QString answer = QString::fromLatin1(r.answer);
        auto watch = AnswerModal(QStringLiteral("SingleOrMultipleInterval"), [&](QWidget* w) {
            shown = true;
            auto* d = static_cast<TSingleOrMultipleInterval*>(w);
            caption = d->windowTitle();
            // Read before the answer changes the buttons, so it shows the preselection. For
            // "single" no button is touched, and accepting the default gives 1.
            singleFirst =
                d->SingleRbtn->isChecked() && d->SingleRbtn->text() == "Single recording interval (default)";
            if (answer == "multiple")
                d->MultipleRbtn->setChecked(true);
            answer == "cancel" ? d->reject() : d->accept();
        });
        EXPECT_EQ(TSingleOrMultipleInterval::Execute(static_cast<TLoggerType>(r.model)), r.expect);
        *watch = nullptr;
        // Checks both directions: a row with an empty answer must open no dialog, and any other
        // row must open one.
        EXPECT_EQ(shown, !answer.isEmpty());
        if (shown) {
            EXPECT_TRUE(singleFirst);
            EXPECT_EQ(caption, QStringLiteral("Interval Definition"));
        }
    }
}
