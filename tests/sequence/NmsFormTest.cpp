// The start window's "Close": it only aborts a wait it is enabled for, and closes the window
// only after the run has ended.
#include "link/Delay.h"
#include "sequence/ui/NMS.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class NmsFormTest : public ::testing::Test {
protected:
    void SetUp() override { Delay.ResetForTests(); }
    void TearDown() override { Delay.ResetForTests(); }
    TNMSForm form;
};

TEST_F(NmsFormTest, CloseAbortsOnlyAnEnabledWaitAndClosesOnlyAfterTheRun) {
    form.Clear(); // a run begins: "Close" disabled
    EXPECT_TRUE(form.Running());
    EXPECT_FALSE(form.StopBtn->isEnabled());
    // A click while a command is running (the button disabled) changes nothing.
    form.StopBtnClick();
    EXPECT_FALSE(Delay.Aborted());
    // In a wait it is enabled for, it aborts the wait but leaves the window running.
    form.EnableCancel(true);
    form.StopBtnClick();
    EXPECT_TRUE(Delay.Aborted());
    EXPECT_TRUE(form.Running());
    Delay.SetAborted(false);
    form.EnableCancel(false);
    // A failed run has ended: "Close" closes with 3.
    form.RunEnded();
    EXPECT_TRUE(form.StopBtn->isEnabled());
    form.StopBtnClick();
    EXPECT_FALSE(Delay.Aborted());
    EXPECT_EQ(form.ShowModal(), 3);
}

TEST_F(NmsFormTest, LinesReplaceTheLastOne) {
    form.Clear();
    form.ReplaceLastLine(QStringLiteral("a"));
    form.AddLine(QStringLiteral("b"));
    form.ReplaceLastLine(QStringLiteral("b..\tOK"));
    EXPECT_EQ(form.Lines(), (QStringList{QStringLiteral("a"), QStringLiteral("b..\tOK")}));
}

} // namespace
