/*
 * Checks screenshots from the typed name to the JPEG on disk, and the key handling that triggers
 * them. A replaceable asker supplies the name, which is cut down to a plain file name before the
 * picture goes into the Screenshots folder under the application root. The root is a temporary
 * folder for each test. The key test only counts triggers and saves no picture.
 */
#include "services/ui/ScreenCapture.h"
#include "platform/AppPaths.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

class ScreenCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        AppPaths::setRoot(dir.path());
    }
    void TearDown() override {
        // The asker outlives the test that set it, so it is cleared here.
        SetScreenshotNameAsker({});
        AppPaths::reset();
    }
    QTemporaryDir dir;
};

TEST_F(ScreenCaptureTest, TypedNameKeepsItsFileNamePartOnly) {
    // The part after the last slash or backslash is kept and its last extension replaced: "a.b.c"
    // loses ".c" and becomes "a.b.JPG". Where no name is left, the result is empty.
    const struct {
        const char* typed;
        const char* file;
    } cases[] = {
        {"shot", "shot.JPG"},       {"shot.png", "shot.JPG"},      {"a.b.c", "a.b.JPG"},
        {"../../etc/x", "x.JPG"},   {"C:\\temp\\y.jpg", "y.JPG"},  {"", ""},
        {"   ", ""},                {"sub/", ""},                  {"..", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScreenshotFileName(c.typed), c.file) << c.typed;
}

TEST_F(ScreenCaptureTest, PrintScreenNameWritesAJpegUnderScreenshots) {
    QWidget window;
    window.resize(200, 120);
    window.show();
    SetScreenshotNameAsker([] { return QStringLiteral("shot"); });
    const QString file = SaveScreenshotToFile();
    EXPECT_EQ(file, dir.filePath("Screenshots/shot.JPG"));
    const QByteArray bytes = ReadFileBytes(dir.filePath("Screenshots/shot.JPG"));
    ASSERT_GE(bytes.size(), 2);
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0xFF); // JPEG start-of-image marker FF D8
    EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 0xD8);

    // Saved again under the same name: replaced, still one file.
    EXPECT_EQ(SaveScreenshotToFile(), file);
    EXPECT_EQ(QDir(dir.filePath("Screenshots")).entryList(QDir::Files), QStringList{"shot.JPG"});
}

TEST_F(ScreenCaptureTest, NothingWrittenWithoutNameOrFolder) {
    SetScreenshotNameAsker([] { return QString(); });
    EXPECT_TRUE(SaveScreenshotToFile().isEmpty());
    // Without a name not even the folder is created.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("Screenshots")));

    // A file where the folder should be.
    WriteFileBytes(dir.filePath("Screenshots"), QByteArray("not a folder"));
    SetScreenshotNameAsker([] { return QStringLiteral("shot"); });
    // The folder cannot be created over a file, so the save returns an empty path and leaves that
    // file as it was.
    EXPECT_TRUE(SaveScreenshotToFile().isEmpty());
    EXPECT_EQ(ReadFileBytes(dir.filePath("Screenshots")), "not a folder");
}

TEST_F(ScreenCaptureTest, OneTriggerPerKeyWhereverTheFocusIs) {
    TScreenCaptureKeys* keys = InstallScreenCaptureKeys();
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(InstallScreenCaptureKeys(), keys); // installed once
    int triggers = 0;
    keys->OnPrintScreen = [&triggers] { ++triggers; };
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    layout->addWidget(edit);
    window.show();
    window.activateWindow();
    edit->setFocus();
    QCoreApplication::processEvents();
    ASSERT_NE(window.windowHandle(), nullptr);
    // The release goes to the window, which hands it to the focus widget and its parents.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Print, Qt::NoModifier);
    // The same release can pass several objects on its way, yet it must count once.
    QCoreApplication::sendEvent(window.windowHandle(), &release);
    EXPECT_EQ(triggers, 1);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Print, Qt::NoModifier);
    // Neither the press of the key nor the release of another one may trigger.
    QCoreApplication::sendEvent(window.windowHandle(), &press);
    QKeyEvent other(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(window.windowHandle(), &other);
    EXPECT_EQ(triggers, 1);
    // The key object stays installed after this test, while the callback refers to the local
    // counter.
    keys->OnPrintScreen = nullptr;
}

} // namespace
