/*
 * Checks the text side of the group tree without opening a window: nodes are built from a
 * TLoggerGroup as plain values, compared with the expected texts, and built anew to see a change.
 * The tests also cover the prefix that description nodes carry, the keys the INI listener writes
 * when a member changes, and the message for each result of a group transfer. Apart from that last
 * one, the tests share a fixture that redirects process-wide paths to a temporary folder.
 */
#include "app/GroupTree.h"
#include "app/IniGroupListener.h"
#include "core/GlobalVariables.h"
#include "core/LoggerGroup.h"
#include "platform/AppPaths.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "support/FakeShell.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The application root, TypeDataDir and the shell seams are process-wide, so TearDown has to put
// them back, or later tests would work with a deleted folder and a destroyed shell. It runs before
// the members are destroyed, while dir and shell still exist.
class GroupTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        AppPaths::setRoot(dir.path());
        TypeDataDir = dir.path();
        shell.files.MidFileName = dir.filePath("none.MID");
        shell.Register();
    }
    void TearDown() override {
        ResetShellSeams();
        TypeDataDir.clear();
        AppPaths::reset();
    }
    QTemporaryDir dir;
    FakeShell shell;
};

// Gives the texts of one level; Children are not descended into, so each level is compared on its
// own.
QStringList texts(const std::vector<TGroupTreeNode>& nodes) {
    QStringList out;
    for (const TGroupTreeNode& n : nodes)
        out << n.Text;
    return out;
}

// Node texts for groups of 0, 1 and 2 members; a member without times says "N/A".
TEST_F(GroupTreeTest, NodeTextsByMemberCount) {
    TLoggerGroup group(dir.filePath("Groups/Bay.GRP"), {});
    group.Description = "north side";
    // 2026-03-04 05:06:07 as a day count: EncodeDate + EncodeTime, shown zero-padded.
    group.Created = EncodeDate(2026, 3, 4) + EncodeTime(5, 6, 7, 0);

    std::vector<TGroupTreeNode> nodes = GroupTreeNodes(group);
    EXPECT_EQ(texts(nodes), (QStringList{"Name: Bay", "Description: north side", "Created: 2026.03.04 05:06:07",
                                         "Members"}));
    EXPECT_EQ(nodes[1].Editable, true);
    EXPECT_EQ(nodes[0].Editable || nodes[2].Editable || nodes[3].Editable, false);
    EXPECT_TRUE(nodes[3].Children.empty());

    TGroupMember* a = group.AddMember("pier", "first", KvoBrivoNr, 1234, 7, 0);
    ASSERT_NE(a, nullptr);
    nodes = GroupTreeNodes(group);
    ASSERT_EQ(nodes[3].Children.size(), 1u);
    const TGroupTreeNode& m = nodes[3].Children[0];
    EXPECT_EQ(m.Text, "pier");
    EXPECT_TRUE(m.Editable);
    EXPECT_EQ(texts(m.Children), (QStringList{"Recorder: M1234", "Sequence: 7", "Description: first", "Started: N/A",
                                              "Retrieved: N/A", "DAB: N/A", "DAT: N/A", "MDD: N/A"}));
    // Child c is the field whose mc constant is c, so the order of the texts above and the
    // constants must change together.
    for (int c = 0; c < mcCount; ++c)
        EXPECT_EQ(m.Children[static_cast<size_t>(c)].Editable, c == mcDescription) << c;

    TGroupMember* b = group.AddMember("buoy", "", KvoBrivoNr, 1235, 8, 0);
    // 2026-12-31 23:59:59: the last second of the year keeps its date.
    b->StartTime = EncodeDate(2026, 12, 31) + EncodeTime(23, 59, 59, 0);
    // This assignment destroys the nodes that m refers to, so m must not be used from here on.
    nodes = GroupTreeNodes(group);
    ASSERT_EQ(nodes[3].Children.size(), 2u);
    EXPECT_EQ(nodes[3].Children[1].Children[mcStarted].Text, "Started: 2026.12.31 23:59:59");
    EXPECT_EQ(nodes[3].Children[1].Children[mcDescription].Text, "Description: ");
}

// The description node holds "Description: " (13) + the record's 50 characters: 63; the
// editor shows the text without the prefix.
TEST_F(GroupTreeTest, DescriptionNodeAndEditorText) {
    const QString fifty(50, u'x');
    EXPECT_EQ(DescriptionNodeText(fifty).size(), 63);
    // 52 characters go in and the last two are dropped, so the node text stays at 63.
    EXPECT_EQ(DescriptionNodeText(fifty + "yy"), "Description: " + fifty);
    EXPECT_EQ(EditorText("Description: abc", true), "abc");
    EXPECT_EQ(EditorText("Description: abc", false), "Description: abc");
    EXPECT_EQ(EditorText("pier", true), "pier");
}

// The settings file of the member's recorder gets its three keys; other keys stay.
TEST_F(GroupTreeTest, IniListenerWritesTheMembersKeys) {
    const QString ini = dir.filePath("M1234.INI");
    {
        // The block ends this writer's life before the listener works on the same file.
        IniFile f(ini);
        f.WriteString("Sequence7", "Other", "kept");
        f.WriteString("Def", "X", "1");
        ASSERT_TRUE(f.UpdateFile());
    }
    TLoggerGroup group(dir.filePath("Groups/Bay.GRP"), {GetIniGroupListener()});
    TGroupMember* m = group.AddMember("pier", "first", KvoBrivoNr, 1234, 7, 0);
    ASSERT_NE(m, nullptr);
    m->SetAlias("quay");
    // Opened after both changes, so the values come from the file; the alias is the later "quay",
    // not the "pier" given to AddMember.
    const IniFile f(ini);
    EXPECT_EQ(f.ReadString("Sequence7", "Group", "?"), "Bay");
    EXPECT_EQ(f.ReadString("Sequence7", "Alias", "?"), "quay");
    EXPECT_EQ(f.ReadString("Sequence7", "Description", "?"), "first");
    EXPECT_EQ(f.ReadString("Sequence7", "Other", "?"), "kept");
    EXPECT_EQ(f.ReadString("Def", "X", "?"), "1");
}

} // namespace

namespace {
// 6 and -1 check the fallback: they have no text of their own and share the general one.
TEST(GroupSendText, EveryResult) {
    const struct {
        int result;
        const char* text;
    } cases[] = {{0, "Group transfer OK"},
                 {1, "No active group"},
                 {2, "The application path is invalid"},
                 {3, "Failed to launch application"},
                 {4, "Failed to establish communication\rwith the target application"},
                 {5, "Target application did not respond"},
                 {6, "Unknown error occured"},
                 {-1, "Unknown error occured"}};
    for (const auto& c : cases)
        EXPECT_EQ(SendGroupResultText(c.result), c.text) << c.result;
}
} // namespace
