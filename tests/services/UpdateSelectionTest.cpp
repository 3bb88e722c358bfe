// The selection tree: dependencies across groups, the group's tri-state box, totals and labels.
#include "services/UpdateSelection.h"

#include <gtest/gtest.h>

namespace {

// Group 0 "Unzip" with the tool; group 1 the package that needs it; group 2 two help files.
TUpdateCheckTree sample() {
    TUpdateCheckTree t;
    t.AddGroup(" Unzip ");
    t.AddFile("unz600xn.exe", 0, std::nullopt, 414138);
    t.AddGroup("Application");
    t.AddFile("Pantrell.5.10.zip", 0, std::nullopt, 2048);
    t.AddGroup("Help");
    t.AddFile("a.pdf", 5, std::nullopt, 1024);
    t.AddFile("b.pdf?v=2", 6, std::nullopt, 1024);
    return t;
}

TEST(UpdateSelection, NothingCheckedAtFirst) {
    TUpdateCheckTree t = sample();
    EXPECT_EQ(t.Group(0).Title, "Unzip");
    EXPECT_EQ(t.FileCount(), 4);
    EXPECT_EQ(SelectionFilesText(t), "Files Selected: 0");
    EXPECT_EQ(SelectionSizeText(t), "Total Size: 0.00 B");
    EXPECT_FALSE(SelectionOkEnabled(t));
    EXPECT_EQ(t.Group(0).Files[0].Caption(), "unz600xn.exe (404.43 KiB)"); // 414138 / 1024
    EXPECT_EQ(t.Group(2).Files[1].Name, "b.pdf");
    EXPECT_EQ(t.Group(2).Files[1].Query, "?v=2");
}

TEST(UpdateSelection, ACheckedFileLocksItsDependencyInAnotherGroup) {
    TUpdateCheckTree t;
    t.AddGroup("Unzip");
    t.AddFile("unz600xn.exe", 0, std::nullopt, 414138);
    t.AddGroup("Application");
    // Given with its dependency: checked at once, the tool checked and locked.
    t.AddFile("Pantrell.5.10.zip", 0, QStringList{"unz600xn.exe"}, 2048);
    int changes = 0;
    t.OnChange = [&] { ++changes; };
    EXPECT_TRUE(t.Group(1).Files[0].Checked);
    EXPECT_TRUE(t.Group(0).Files[0].Checked);
    EXPECT_FALSE(t.Group(0).Files[0].Enabled);
    EXPECT_EQ(t.Group(0).State, TGroupState::Checked);
    t.ClickFile(0, 0); // locked: nothing happens
    EXPECT_TRUE(t.Group(0).Files[0].Checked);
    EXPECT_EQ(changes, 0);

    t.ClickFile(1, 0); // the package unchecked: the tool enabled again, left checked
    EXPECT_FALSE(t.Group(1).Files[0].Checked);
    EXPECT_TRUE(t.Group(0).Files[0].Enabled);
    EXPECT_TRUE(t.Group(0).Files[0].Checked);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(SelectionFilesText(t), "Files Selected: 1");
    EXPECT_EQ(SelectionSizeText(t), "Total Size: 404.43 KiB");
}

TEST(UpdateSelection, GroupBoxChecksItsEnabledFilesAndShowsGrayed) {
    TUpdateCheckTree t = sample();
    t.ClickFile(2, 0);
    EXPECT_EQ(t.Group(2).State, TGroupState::Grayed);
    t.ClickGroup(2); // grayed → checked: every enabled box
    EXPECT_EQ(t.Group(2).State, TGroupState::Checked);
    EXPECT_EQ(t.Group(2).CheckedCount(), 2);
    EXPECT_EQ(SelectionSizeText(t), "Total Size: 2.00 KiB");
    t.ClickGroup(2); // checked → unchecked
    EXPECT_EQ(t.Group(2).CheckedCount(), 0);
    EXPECT_FALSE(t.Group(2).IsChecked());

    // A locked, checked file keeps the group grayed when the others are unchecked; a click then
    // checks the enabled ones.
    TUpdateCheckTree d;
    d.AddGroup("G");
    d.AddFile("tool", 0, std::nullopt, 1);
    d.AddFile("other", 0, std::nullopt, 1);
    d.AddGroup("H");
    d.AddFile("pkg", 0, QStringList{"tool"}, 1);
    EXPECT_EQ(d.Group(0).State, TGroupState::Grayed);
    d.ClickGroup(0);
    EXPECT_EQ(d.Group(0).State, TGroupState::Checked);
    d.ClickGroup(0);
    EXPECT_TRUE(d.Group(0).Files[0].Checked); // locked: stays
    EXPECT_FALSE(d.Group(0).Files[1].Checked);
    EXPECT_EQ(d.Group(0).State, TGroupState::Grayed);
}

TEST(UpdateSelection, FileWithoutGroupAndPItems) {
    TUpdateCheckTree t;
    t.AddFile("lonely.pdf", 0, std::nullopt, 0);
    ASSERT_EQ(t.GroupCount(), 1);
    EXPECT_EQ(t.Group(0).Title, "");
    EXPECT_TRUE(t.Group(0).Visible);

    t.SetPItems("First\r\n a.pdf\r b.pdf\r\rSecond\r c.pdf");
    EXPECT_EQ(t.PItems(), "First\r\n a.pdf\r b.pdf\r\rSecond\r c.pdf");
    ASSERT_EQ(t.GroupCount(), 2);
    EXPECT_EQ(t.Group(0).Title, "First");
    ASSERT_EQ(t.Group(0).Files.size(), 2u);
    EXPECT_EQ(t.Group(0).Files[1].Name, "b.pdf");
    EXPECT_EQ(t.Group(1).Files[0].Name, "c.pdf");
}

TEST(UpdateSelection, ChangeLogTakesLinesFromTheSecond) {
    TUpdateSelection s;
    EXPECT_FALSE(s.AppendChangeLog({"12345"}));
    EXPECT_TRUE(s.AppendChangeLog({"12345", "5.10", "Faster conversion"}));
    EXPECT_EQ(s.ChangeLog, (QStringList{"5.10", "Faster conversion"}));
    s.Reset();
    EXPECT_TRUE(s.ChangeLog.isEmpty());
    EXPECT_EQ(MaxChangeLogWidth(SelectionWideWidth), 350);
}

} // namespace
