#include "platform/IniFile.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>

namespace {

// Comments, an unknown line, text before the first section, "°", mixed case, blanks
// and "&" in keys, a duplicate section and a duplicate key.
const QByteArray kSample =
    "stray=before any section\r\n"
    "; leading comment\r\n"
    "[Main]\r\n"
    "Key One = 5 \r\n"
    "Unit=\xB0" "C\r\n"
    "D&TT=1\r\n"
    "garbage line without equals\r\n"
    "dup=first\r\n"
    "DUP=second\r\n"
    "\r\n"
    "[ Other ]\r\n"
    "# another comment\r\n"
    "x=1\r\n"
    "\r\n"
    "[main]\r\n"
    "late=hidden\r\n";

} // namespace

TEST(IniFile, UnmodifiedFileRoundTripsByteForByte) {
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    WriteFileBytes(path, kSample);
    IniFile ini(path);
    ASSERT_TRUE(ini.UpdateFile()) << ini.errorText().toStdString();
    EXPECT_EQ(ReadFileBytes(path), kSample);

    // Without a final line end, none is added.
    WriteFileBytes(path, "[A]\r\nk=v");
    IniFile bare(path);
    ASSERT_TRUE(bare.UpdateFile());
    EXPECT_EQ(ReadFileBytes(path), QByteArray("[A]\r\nk=v"));
}

TEST(IniFile, LookupsAreCaseInsensitiveTrimmedAndFirstWins) {
    const IniFile ini = IniFile::fromText(QString::fromLatin1(kSample));
    EXPECT_EQ(ini.ReadInteger("MAIN", "key one", 0), 5);
    EXPECT_EQ(ini.ReadString(" main ", "KEY ONE ", "?"), " 5 ");
    EXPECT_EQ(ini.ReadString("Main", "Unit", "?"), QString::fromUtf8("°C"));
    EXPECT_EQ(ini.ReadString("Main", "d&tt", "?"), "1");
    EXPECT_EQ(ini.ReadString("Main", "dup", "?"), "first");
    EXPECT_EQ(ini.ReadString("Other", "X", "?"), "1");
    // The second [main] is shadowed; text before the first section belongs to none.
    EXPECT_EQ(ini.ReadString("Main", "late", "?"), "?");
    EXPECT_EQ(ini.ReadString("", "stray", "?"), "?");
    EXPECT_FALSE(ini.ValueExists("Main", "garbage line without equals"));
    EXPECT_FALSE(ini.ValueExists("Main", "; leading comment"));
    EXPECT_EQ(ini.ReadSections(), QStringList({"Main", "Other"}));
    EXPECT_EQ(ini.ReadSection("main"), QStringList({"Key One", "Unit", "D&TT", "dup"}));
    EXPECT_TRUE(ini.SectionExists("OTHER"));
    EXPECT_FALSE(ini.SectionExists("Missing"));
}

TEST(IniFile, NumbersFallBackToTheDefault) {
    struct IntCase { const char* text; int expected; };
    const IntCase ints[] = {
        {"12", 12},   {" -7 ", -7},   {"+3", 3},     {"$1F", 31},     {"0x1f", 31},  {"12x", -99},
        {"", -99},    {"$", -99},     {"1.0", -99},  {"$FFFFFFFF", -1}, {"$100000000", -99},
        {"2147483647", INT_MAX}, {"2147483648", -99}, {"-2147483648", INT_MIN},
    };
    for (const IntCase& c : ints) {
        IniFile ini;
        ini.WriteString("S", "k", c.text);
        EXPECT_EQ(ini.ReadInteger("S", "k", -99), c.expected) << c.text;
    }

    struct BoolCase { const char* text; bool def; bool expected; };
    const BoolCase bools[] = {{"0", true, false}, {"1", false, true}, {"2", false, true},
                              {"yes", true, true}, {"yes", false, false}};
    for (const BoolCase& c : bools) {
        IniFile ini;
        ini.WriteString("S", "b", c.text);
        EXPECT_EQ(ini.ReadBool("S", "b", c.def), c.expected) << c.text;
    }

    struct FloatCase { const char* text; double expected; };
    const FloatCase floats[] = {{"1,5", 1.5},  {"1.5", 1.5}, {" -2.5E3 ", -2500.0}, {"abc", -1.0},
                                {"1.2.3", -1.0}, {"1e999", -1.0}, {"", -1.0}};
    for (const FloatCase& c : floats) {
        IniFile ini;
        ini.WriteString("S", "f", c.text);
        EXPECT_EQ(ini.ReadFloat("S", "f", -1.0), c.expected) << c.text;
    }

    IniFile empty;
    EXPECT_EQ(empty.ReadInteger("S", "none", 4), 4);
    EXPECT_EQ(empty.ReadFloat("S", "none", 0.25), 0.25);
}

TEST(IniFile, WriteFloatUsesFifteenDigitsAndAPoint) {
    struct Case { double v; const char* text; };
    const Case cases[] = {{0.1, "0.1"}, {1.0 / 3.0, "0.333333333333333"}, {-2.5, "-2.5"}, {100.0, "100"}};
    for (const Case& c : cases) {
        IniFile ini;
        ini.WriteFloat("S", "f", c.v);
        EXPECT_EQ(ini.ReadString("S", "f", "?"), c.text);
        // 15 digits: equal to within one unit of the 15th digit.
        EXPECT_NEAR(ini.ReadFloat("S", "f", 0), c.v, std::abs(c.v) * 1e-15);
    }
}

TEST(IniFile, WritesKeepLayoutAndAppendAtTheEndOfTheSection) {
    IniFile ini = IniFile::fromText(
        "; head\r\n[A]\r\nkeep=1\r\n; note\r\n\r\n[B]\r\nb=2\r\n");
    ini.WriteString("a", "KEEP", "9");   // existing key: same place and spelling
    ini.WriteString("A", "D&TT", "x");   // new key: after the comment, before the blank line
    ini.WriteInteger("C", "n", 3);       // new section at the end, after a blank line
    ini.WriteBool("C", "on", true);
    ini.WriteString("B", "multi", "line1\r\nline2");
    EXPECT_EQ(ini.Text(),
              "; head\r\n[A]\r\nkeep=9\r\n; note\r\nD&TT=x\r\n\r\n[B]\r\nb=2\r\nmulti=line1  line2\r\n"
              "\r\n[C]\r\nn=3\r\non=1\r\n");

    ini.DeleteKey("a", "keep");
    ini.EraseSection("b");
    EXPECT_EQ(ini.Text(), "; head\r\n[A]\r\n; note\r\nD&TT=x\r\n\r\n[C]\r\nn=3\r\non=1\r\n");

    IniFile fresh;
    fresh.WriteString("S", "k", "v");
    EXPECT_EQ(fresh.Text(), "[S]\r\nk=v\r\n");
}

TEST(IniFile, ReadsLfOnlyAndSavesCrLf) {
    QTemporaryDir dir;
    const QString path = dir.filePath("lf.ini");
    WriteFileBytes(path, "[S]\nk=v\n");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "k", "?"), "v");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadFileBytes(path), QByteArray("[S]\r\nk=v\r\n"));
}

TEST(IniFile, MissingFileIsEmptyAndIsCreatedOnSave) {
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/new.ini");
    IniFile ini(path);
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    EXPECT_EQ(ini.ReadString("S", "k", "def"), "def");
    EXPECT_EQ(ini.FileName(), path);
    ini.WriteString("S", "k", "v");
    ASSERT_TRUE(ini.UpdateFile()) << ini.errorText().toStdString();
    EXPECT_EQ(ReadFileBytes(path), QByteArray("[S]\r\nk=v\r\n"));
}

TEST(IniFile, FailedSaveKeepsTheFileAndSaysWhy) {
    QTemporaryDir dir;
    // A name at the file-system limit: the file exists, but no temporary file can be
    // made beside it, so the save fails before touching it.
    const QString path = dir.filePath(QString(250, u'n') + ".ini");
    WriteFileBytes(path, "[S]\r\nk=old\r\n");
    IniFile ini(path);
    ini.WriteString("S", "k", "new");
    EXPECT_FALSE(ini.UpdateFile());
    EXPECT_TRUE(ini.errorText().contains(path)) << ini.errorText().toStdString();
    EXPECT_EQ(ReadFileBytes(path), QByteArray("[S]\r\nk=old\r\n"));

    IniFile noName = IniFile::fromText("[S]\r\nk=v\r\n");
    EXPECT_FALSE(noName.UpdateFile());
    EXPECT_FALSE(noName.errorText().isEmpty());
}

// A folder the save has to make is made only where nothing else is at its name: a file, or a
// link that leads nowhere, is named with what it is, and nothing is made through the link.
TEST(IniFile, ASaveNamesWhatStandsWhereItsFolderWouldBe) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("sub");
    const QString elsewhere = dir.filePath("elsewhere");
    const struct {
        const char* What;
        std::function<bool()> Plant;
        QString Why;
    } cases[] = {
        {"a file", [&] { WriteFileBytes(folder, "a file"); return true; }, "it is a file"},
        {"a link that leads nowhere", [&] { return QFile::link(elsewhere, folder); }, "it is a symbolic link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(c.Plant());
        IniFile ini(folder + "/new.ini");
        ini.WriteString("S", "k", "v");
        EXPECT_FALSE(ini.UpdateFile());
        EXPECT_EQ(ini.errorText(), "Cannot create the folder \"" + folder + "\": " + c.Why);
        EXPECT_FALSE(QFileInfo::exists(elsewhere));
        ASSERT_TRUE(QFile::remove(folder));
    }
}

// A line that starts with "[" but does not end with "]" is no section: before, "[Key2=[Main] x"
// opened a section named "Key2=[Main" and the keys after it moved there. A written key may
// not start with "[", so no value line can end up looking like a section.
TEST(IniFile, KeysThatWouldNotReadBackAreRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath("keys.ini");
    const QByteArray text = "[Main]\r\n[Key=1\r\nOther=2\r\n[Key2=[Main] x\r\nLast=3\r\n";
    WriteFileBytes(path, text);
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("Main", "[Key", "?"), "1");
    EXPECT_EQ(ini.ReadString("Main", "Last", "?"), "3");
    EXPECT_EQ(ini.ReadSections(), QStringList{"Main"});
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadFileBytes(path), text);

    for (const QString key : {"[Key", "", "  ", ";c", "#c", "a=b", "a\rb", "a\nb"}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_FALSE(ini.WriteString("Main", key, "v"));
        EXPECT_TRUE(ini.errorText().contains("Main")) << ini.errorText().toStdString();
        EXPECT_FALSE(ini.WriteInteger("New", key, 1));
    }
    EXPECT_FALSE(ini.SectionExists("New"));
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadFileBytes(path), text);

    // A section name holding "]" reads back as itself, not as a section cut at the first "]"
    // that would stand ahead of the real one.
    EXPECT_TRUE(ini.WriteString("Main ]", "K", "in odd"));
    EXPECT_TRUE(ini.WriteString("Main", "K", "in main"));
    const IniFile again = IniFile::fromText(ini.Text());
    EXPECT_EQ(again.ReadString("Main ]", "K", "?"), "in odd");
    EXPECT_EQ(again.ReadString("Main", "K", "?"), "in main");

    // A key with "[" inside, not at the start, is an ordinary key.
    EXPECT_TRUE(ini.WriteString("Main", "K[1]", "x"));
    EXPECT_EQ(IniFile::fromText(ini.Text()).ReadString("Main", "K[1]", "?"), "x");
}
