/*
 * Runs the dialog that lists a folder's files matching a pattern, first with matches and then with
 * none. Execute returns only once the dialog closes, so each answer is registered before it, and
 * the lambda copies out what the open dialog shows for the checks that follow.
 */
#include "app/ui/SelectPreviousDat.h"
#include "support/ModalAnswers.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList items(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// The kept raw files by number, the first chosen; with none, OK cannot be pressed.
TEST(SelectPreviousDatTest, OrderFirstSelectedAndOkOnlyWithAnEntry) {
    QTemporaryDir dir;
    // As text "10#" sorts before "9#", so this pair tells number order from text order; the .MIT
    // file must be filtered out by the pattern.
    for (const char* name : {"10#7M1234.DAD", "9#7M1234.DAD", "1#7M1234.MIT"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TSelectPreviousDatForm form;
    QStringList shown;
    bool okEnabled = false;
    QString selected;
    AnswerModal(QStringLiteral("SelectPreviousDatForm"), [&](QWidget*) {
        shown = items(form.DatFiles);
        selected = form.DatFiles->currentText();
        okEnabled = form.OKbtn->isEnabled();
        form.OKbtn->click();
    });
    EXPECT_EQ(form.Execute(dir.path(), "*#7M1234.DAD"), mrOk);
    EXPECT_EQ(shown, (QStringList{"9#7M1234.DAD", "10#7M1234.DAD"}));
    EXPECT_EQ(selected, "9#7M1234.DAD");
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(form.windowTitle(), "Select previous conversion");

    AnswerModal(QStringLiteral("SelectPreviousDatForm"), [&](QWidget*) {
        okEnabled = form.OKbtn->isEnabled();
        form.CancelBtn->click();
    });
    // The same form runs again with nothing matching 9999, so the two entries of the first run
    // must be gone.
    EXPECT_EQ(form.Execute(dir.path(), "*#7M9999.DAD"), mrCancel);
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(form.DatFiles->count(), 0);
}

} // namespace
