// The template list file and the rules of the selection and description dialogs.
#include "sequence/TemplateList.h"

#include "core/CurrentLogger.h"
#include "core/LoggerType.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "sequence/NmsDefinition.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test works in its own temporary folder. NmsDefinition() and the template list state live
// outside the fixture and outlast a test, so both are reset before and after; a count left by one
// test would otherwise be seen by the next.
class TemplateListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        AppPaths::setRoot(dir.path());
        ResetNmsDefinition();
        ResetTemplateList();
    }
    void TearDown() override {
        ResetTemplateList();
        ResetNmsDefinition();
        AppPaths::reset();
    }
    // A list file of n entries "T0".."Tn-1".
    void writeList(int n, int index) {
        // Entry 0 gives the keys "0 Name", "0 Desc", "0 IT" and "0 PRT". The index is stored as
        // given, with no check against n, so a test can put one outside the list into the file.
        IniFile ini(TemplateListFile());
        for (int i = 0; i < n; ++i) {
            const QString k = QString::number(i);
            ini.WriteString("Templates", k + " Name", "T" + k);
            ini.WriteString("Templates", k + " Desc", "D" + k);
            ini.WriteString("Templates", k + " IT", "Single Interval");
            ini.WriteString("Templates", k + " PRT", "Kvo Brivo PU");
        }
        ini.WriteInteger("Count", "Index", index);
        ini.WriteInteger("Count", "Number", n);
        // A failed assertion here returns from this helper only; the calling test is marked failed
        // but runs on.
        ASSERT_TRUE(ini.UpdateFile());
    }
    QStringList names(const TTemplateList& l) {
        QStringList out;
        for (const auto& e : l.Entries)
            out << e.Name;
        return out;
    }
    QTemporaryDir dir;
};

TEST_F(TemplateListTest, SaveAfterAFreshStartAppendsBehindTheEntriesOnDisk) {
    writeList(3, 1);
    // The disk holds three entries while the count in memory is 0. A save that trusted memory
    // would number the new entry 0 and overwrite T0.
    ASSERT_EQ(NmsDefinition().NmsTemplateCount, 0); // nothing loaded in this run
    NmsDefinition().NmsTemplateName = "MST121226M0001100030SI";
    NmsDefinition().NmsTemplateDesc = "Name";
    NmsDefinition().NmsTemplate.IntervalMode = 0;
    NmsDefinition().NmsTemplate.TypeName = "Kvo Brivo PU";
    // An empty description numbers the new entry from the file's count.
    EXPECT_EQ(NewTemplateDescription(""), QStringLiteral("3 - No description"));
    EXPECT_EQ(NewTemplateDescription("Name"), QStringLiteral("Name"));
    QString error;
    // With true and no list, the entry is built from NmsDefinition(): name, description, interval
    // mode and type name. It becomes number 3, and the count goes from 3 to 4.
    ASSERT_TRUE(WriteTemplateList(true, nullptr, &error)) << error.toStdString();
    const TTemplateList l = LoadTemplateList();
    EXPECT_EQ(names(l), (QStringList{"T0", "T1", "T2", "MST121226M0001100030SI"}));
    EXPECT_EQ(l.Entries[3].Desc, QStringLiteral("Name"));
    EXPECT_EQ(l.Entries[3].IT, QStringLiteral("Single Interval"));
    EXPECT_EQ(l.Entries[3].PRT, QStringLiteral("Kvo Brivo PU"));
    EXPECT_EQ(NmsDefinition().NmsTemplateCount, 4);
    // This is the Index=1 from the file: appending does not move the selection to the new entry.
    EXPECT_EQ(NmsDefinition().NmsTemplateIndex, 1);
    // The key is the number, one blank and the literal.
    EXPECT_EQ(IniFile(TemplateListFile()).ReadString("Templates", "3 Name", ""),
              QStringLiteral("MST121226M0001100030SI"));

    // Mode 0 was stored as "Single Interval"; mode 1 is stored as "Multible Intervals", spelled
    // exactly so in the file. The name is unchanged, yet the second save lands in entry 4 and does
    // not replace entry 3.
    NmsDefinition().NmsTemplate.IntervalMode = 1;
    ASSERT_TRUE(WriteTemplateList(true));
    EXPECT_EQ(LoadTemplateList().Entries[4].IT, QStringLiteral("Multible Intervals"));
}

TEST_F(TemplateListTest, ReadingToleratesAMissingOrGarbledFile) {
    EXPECT_TRUE(LoadTemplateList().Entries.empty());
    EXPECT_EQ(NmsDefinition().NmsTemplateCount, 0);
    {
        // The inner scope closes the file, which flushes it, before the list is loaded.
        QFile f(TemplateListFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // "x" is no number, so the index reads as 0. Number=2 decides the size although only entry
        // 0 has a key.
        f.write("[Count]\r\nIndex=x\r\nNumber=2\r\n[Templates]\r\n0 Name=A\r\n");
    }
    TTemplateList l = LoadTemplateList();
    ASSERT_EQ(l.Entries.size(), 2u);
    EXPECT_EQ(l.Entries[0].Name, QStringLiteral("A"));
    EXPECT_TRUE(l.Entries[1].Name.isEmpty()); // missing entries are shown empty
    EXPECT_EQ(NmsDefinition().NmsTemplateIndex, 0);
    writeList(2, 7); // an index outside the list selects 0
    l = LoadTemplateList();
    EXPECT_EQ(l.Selected, 0);
    EXPECT_EQ(NmsDefinition().NmsTemplateIndex, 0);
}

TEST_F(TemplateListTest, DeletingKeepsTheLastEntryAndSelectsThePreviousOne) {
    writeList(5, 0);
    TTemplateList l = LoadTemplateList();
    // Deleting at 3 removes T3 and selects 2. Deleting at 0 removes T0 and the selection stays 0,
    // as there is no previous entry.
    l.Selected = 3;
    l.DeleteSelected();
    EXPECT_EQ(l.Selected, 2);
    EXPECT_EQ(names(l), (QStringList{"T0", "T1", "T2", "T4"}));
    l.Selected = 0;
    l.DeleteSelected();
    EXPECT_EQ(l.Selected, 0);
    EXPECT_EQ(names(l), (QStringList{"T1", "T2", "T4"}));
    l.Entries.resize(1);
    l.DeleteSelected();
    EXPECT_EQ(l.Entries.size(), 1u);
}

TEST_F(TemplateListTest, RewriteRenumbersAndDropsKeysBeyondTheCount) {
    writeList(5, 0);
    TTemplateList l = LoadTemplateList();
    // Removing T1 leaves T0, T2, T3, T4 at positions 0 to 3, so position 2 below is T3.
    l.Selected = 1;
    l.DeleteSelected();
    l.Selected = 2;
    l.SetSelectedDescription(""); // an empty description becomes the entry number alone
    EXPECT_EQ(l.Entries[2].Desc, QStringLiteral("2"));
    // Loading set this index to 0, so the new selection is copied over before the write; the file
    // then reads Index=2.
    NmsDefinition().NmsTemplateIndex = static_cast<uint16_t>(l.Selected);
    ASSERT_TRUE(WriteTemplateList(false, &l));
    const IniFile ini(TemplateListFile());
    EXPECT_EQ(ini.ReadInteger("Count", "Number", -1), 4);
    EXPECT_EQ(ini.ReadInteger("Count", "Index", -1), 2);
    // T4 has moved to number 3. The old keys with number 4 must go, not just fall outside the
    // count.
    EXPECT_FALSE(ini.ValueExists("Templates", "4 Name"));
    EXPECT_EQ(names(LoadTemplateList()), (QStringList{"T0", "T2", "T3", "T4"}));
}

TEST_F(TemplateListTest, AnUnwritableListKeepsTheFileAndSaysWhy) {
    writeList(1, 0);
    const QByteArray before = [this] {
        QFile f(TemplateListFile());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QString error;
    const bool ok = WriteTemplateList(true, nullptr, &error);
    // Permissions come back before any assertion can leave the test; otherwise the temporary
    // folder could not be cleaned up. The result is checked under a condition because root may
    // write despite the permission bits.
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!ok) {
        EXPECT_TRUE(error.contains("Templets.INI"));
        QFile f(TemplateListFile());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }
    // A list path that is a folder cannot be written by anyone, root included.
    ASSERT_TRUE(QFile::remove(TemplateListFile()));
    ASSERT_TRUE(QDir().mkpath(TemplateListFile()));
    error.clear();
    // Taken only now, since the first write may have succeeded and been counted.
    const uint16_t count = NmsDefinition().NmsTemplateCount;
    EXPECT_FALSE(WriteTemplateList(true, nullptr, &error));
    EXPECT_TRUE(error.contains("Templets.INI")) << error.toStdString();
    EXPECT_EQ(NmsDefinition().NmsTemplateCount,
              count); // nothing counted for an entry that was not written
}

TEST_F(TemplateListTest, OnlyPlainNamesAreTemplateNames) {
    // Separators of both kinds, a drive colon, the dot names and the empty name are refused; a dot
    // inside a name is fine.
    for (const char* bad : {"", "/", "\\", ".", "..", "../x", "a/b", "a\\b", "C:x"})
        EXPECT_FALSE(IsPlainTemplateName(QString::fromLatin1(bad))) << bad;
    for (const char* good : {"MS-ONL", "--------", "MST121226M0001100030SI", "a.b"})
        EXPECT_TRUE(IsPlainTemplateName(QString::fromLatin1(good))) << good;
}

} // namespace
