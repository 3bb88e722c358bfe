/*
 * Exercises a settings store whose section and value names ignore case, kept in an INI file inside
 * a temporary folder. The fixture sets the storage file before each test and resets it afterwards,
 * because that location is static and shared by the Registry objects. The tests mostly write
 * through one object and read through another opened under a differently cased name, so what they
 * see has passed through the shared store.
 */
#include "platform/Registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so nothing is written unless
        // the temporary folder exists.
        ASSERT_TRUE(dir_.isValid());
        Registry::setStorageFile(dir_.filePath("registry.ini"));
    }
    void TearDown() override { Registry::reset(); }

    QTemporaryDir dir_;
};

}  // namespace

TEST_F(RegistryTest, NamesAreCaseInsensitiveAndValuesPersist) {
    Registry reg("Pantrell");
    EXPECT_FALSE(reg.ValueExists("Directory"));
    EXPECT_EQ(reg.ReadString("Directory", "none"), "none");
    reg.WriteString("Directory", "/opt/pantrell");

    Registry again("PANTRELL");  // a fresh object reads what the first wrote
    EXPECT_TRUE(again.ValueExists("directory"));
    EXPECT_EQ(again.ReadString("directory"), "/opt/pantrell");
    again.WriteString("DIRECTORY", "/srv/p");  // overwrites, no second value
    // The list keeps the spelling of the first write, although the overwrite used DIRECTORY.
    EXPECT_EQ(reg.ValueNames(), QStringList{"Directory"});
    EXPECT_EQ(reg.ReadString("Directory"), "/srv/p");

    reg.DeleteValue("directory");
    EXPECT_FALSE(reg.ValueExists("Directory"));
}

TEST_F(RegistryTest, EditionsAreSeparateButReadable) {
    Registry own("Pantrell");
    Registry sibling("Sibling Edition");
    own.WriteString("Directory", "/a");
    sibling.WriteString("Directory", "/b");
    EXPECT_EQ(Registry("Pantrell").ReadString("Directory"), "/a");
    EXPECT_EQ(Registry("sibling edition").ReadString("Directory"), "/b");
    EXPECT_FALSE(Registry("Third").ValueExists("Directory"));
}

TEST_F(RegistryTest, SectionsAreSubkeysWithTextValues) {
    Registry reg("Pantrell");
    reg.WriteInteger("Recorder", "Nr", 3);
    reg.WriteString("Connection Wizard", "Startup", "1");
    reg.WriteString("Recorder", "Type", "Kvo Brivo, PU; \"x\" = y");
    Registry other("pantrell");
    EXPECT_EQ(other.ReadInteger("recorder", "NR", 0), 3);
    EXPECT_EQ(other.ReadString("RECORDER", "nr", ""), "3");
    EXPECT_EQ(other.ReadString("connection wizard", "startup", ""), "1");
    EXPECT_EQ(other.ReadString("Recorder", "Type", ""), "Kvo Brivo, PU; \"x\" = y");
    EXPECT_FALSE(other.ValueExists("Nr"));  // not at the edition level

    // Text that is not wholly a number gives the caller's default: "12x" reads as 7, not 12.
    reg.WriteString("Recorder", "Bad", "12x");
    EXPECT_EQ(reg.ReadInteger("Recorder", "Bad", 7), 7);
    EXPECT_EQ(reg.ReadInteger("Recorder", "Missing", 8), 8);
    reg.DeleteValue("RECORDER", "nr");
    EXPECT_FALSE(reg.ValueExists("Recorder", "Nr"));
    EXPECT_TRUE(QFile::exists(dir_.filePath("registry.ini")));
}
