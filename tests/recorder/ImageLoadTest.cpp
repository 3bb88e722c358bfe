/*
 * Tests the loaders that read recorder images from files: ID images, register images with their
 * older, shorter layouts, and RAM images. Each test writes a byte pattern to a temporary file,
 * calls a loader, and reads the result back from the shared state of CurrentRecorder() and
 * Form2.IoBuffer. Accepted lengths depend on the selected model, so the fixture's useModel must
 * run before a load. Later steps within a test build on state left by earlier ones, so their order
 * matters.
 */
#include "core/GlobalVariablesReset.h"
#include "core/LoggerType.h"
#include "core/RecorderBase.h"
#include "recorder/ImageLoad.h"

#include "core/CurrentLogger.h"
#include "link/Com4.h"
#include "support/AllModels.h"
#include "recorder/Recorder.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>
#include <span>
#include <vector>

namespace {

// The step of 11 is odd, so values repeat only after 256 bytes and a shifted copy shows up.
// Different small seeds differ at every position, which exposes stale data.
QByteArray pattern(int size, int seed) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = static_cast<char>(i * 11 + seed);
    return b;
}

// Images keep register n at index n and leave element 0 out of the file data, so the image needs
// at least count + 1 elements.
QByteArray registers(std::span<const uint8_t> image, int count) {
    return QByteArray(reinterpret_cast<const char*>(image.data() + 1), count);
}

class ImageLoadTest : public ::testing::Test {
protected:
    void SetUp() override { useModel(KvoBrivoNr); }
    void TearDown() override {
        ResetCurrentLogger();
        ResetImageLoad();
        ResetCom4ForTests();
        ResetGlobalVariables();
    }

    // Also called in mid-test to switch models. The logger must be created before its type is set
    // through CurrentLogger.
    static void useModel(TLoggerType model) {
        CreateCurrentLogger(AllModels());
        CurrentLogger->SetLoggerType(model);
        ResetGlobalVariables();
        ResetImageLoad();
        ResizeMemoryImages(model);
        SizeIoBuffer(model);
    }
    // The QFile closes when it goes out of scope, so the bytes are written out before a loader
    // opens the path. Reusing a name replaces the old contents.
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(ImageLoadTest, IdImagesLoadOnlyAtTheirLengths) {
    const QByteArray good = pattern(319, 1);
    const QString rid = file("T0123.RID", good);
    QFile f(rid);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The time is set after the contents are written, since a later write would change it again.
    ASSERT_TRUE(
        f.setFileTime(QDateTime(QDate(2023, 7, 4), QTime(9, 5, 30)), QFileDevice::FileModificationTime));
    f.close();

    ASSERT_TRUE(LoadRidImage(rid));
    EXPECT_EQ(registers(CurrentRecorder().RidImage, 319), good);
    EXPECT_EQ(CurrentRecorder().RidFileDateText, "2023-07-04 09:05:30");
    ASSERT_TRUE(LoadMidImage(rid));
    ASSERT_TRUE(LoadRbdImage(rid));
    EXPECT_EQ(CurrentRecorder().MidImage, CurrentRecorder().RidImage);
    EXPECT_EQ(CurrentRecorder().RbdImage, CurrentRecorder().RidImage);

    // One byte short or long, empty, or missing: refused, the image as it was.
    const std::vector<uint8_t> before = CurrentRecorder().RidImage;
    // 318 and 320 sit either side of the accepted 319. 475 is an old length for other models, yet
    // is refused for this one.
    for (const QByteArray& bad : {pattern(318, 2), pattern(320, 2), QByteArray(), pattern(475, 2)}) {
        const QString path = file("bad.RID", bad);
        EXPECT_FALSE(LoadRidImage(path)) << bad.size();
        EXPECT_FALSE(LoadRegisterImage(path)) << bad.size();
        EXPECT_FALSE(ImageLoadErrorText().isEmpty());
    }
    EXPECT_FALSE(LoadRbdImage(dir.filePath("missing.RBD")));
    EXPECT_EQ(CurrentRecorder().RidImage, before);
    EXPECT_EQ(CurrentRecorder().RidFileDateText, "2023-07-04 09:05:30");
}

TEST_F(ImageLoadTest, RegisterImageMarksTheOldLayoutOfItsGroup) {
    struct Case {
        TLoggerType model;
        int flag;
        int oldLength;
    };
    for (const Case& c : {Case{KvoCTDNr, 0, 475}, Case{KvoLogicCTDNr, 0, 475}, Case{KvoMagneticNr, 1, 575},
                          Case{KvoHeartNr, 2, 200}, Case{KvoBrivoHRTnr, 2, 200}, Case{MoorlinGTnr, 3, 397}}) {
        useModel(c.model);
        const int full = LoggerTypeTable[c.model].RidLength;
        // The nonzero fill proves that a zero found after the load was put there by the loader.
        CurrentRecorder().MedImage.assign(CurrentRecorder().MedImage.size(), 0xEE);
        const QByteArray old = pattern(c.oldLength, 3);
        ASSERT_TRUE(LoadRegisterImage(file("a.MED", old))) << c.model;
        EXPECT_TRUE(CurrentRecorder().OldRidLayoutFlags[static_cast<std::size_t>(c.flag)]);
        EXPECT_EQ(CurrentRecorder().RegisterImageLength, c.oldLength);
        EXPECT_EQ(registers(CurrentRecorder().MedImage, c.oldLength), old);
        // Index full is the last register, because registers start at index 1.
        EXPECT_EQ(CurrentRecorder().MedImage[static_cast<std::size_t>(full)], 0) << "the rest is cleared";

        ASSERT_TRUE(LoadRegisterImage(file("b.MED", pattern(full, 4))));
        EXPECT_FALSE(CurrentRecorder().OldRidLayoutFlags[static_cast<std::size_t>(c.flag)]);
        EXPECT_EQ(CurrentRecorder().RegisterImageLength, full);
    }
}

TEST_F(ImageLoadTest, RamImage) {
    // A full model-2 RAM image with byte 57 set shows a power-on reset.
    QByteArray ram = pattern(349, 5);
    // File offset 56 is byte 57, counted from one.
    ram[56] = 1;
    ASSERT_TRUE(LoadRamImage(file("a.MRD", ram)));
    EXPECT_EQ(registers(Form2.IoBuffer, 349), ram);
    EXPECT_EQ(CurrentRecorder().RamImageLength, 349);
    EXPECT_TRUE(CurrentRecorder().PorFault);

    // A short one is loaded as far as it goes and changes no state value.
    ASSERT_TRUE(LoadRamImage(file("short.MRD", pattern(100, 6))));
    EXPECT_EQ(CurrentRecorder().RamImageLength, 100);
    EXPECT_TRUE(CurrentRecorder().PorFault);

    // A missing one clears the state values.
    EXPECT_FALSE(LoadRamImage(dir.filePath("missing.MRD")));
    // The flag was still true from the first load, so this false comes from the failed call.
    EXPECT_FALSE(CurrentRecorder().PorFault);

    // A longer file never runs past the buffer.
    ASSERT_TRUE(LoadRamImage(file("long.MRD", pattern(5000, 7))));
    // Element 0 takes no file data, hence one less than the buffer size.
    EXPECT_EQ(CurrentRecorder().RamImageLength, static_cast<int>(Form2.IoBuffer.size()) - 1);

    // Models 25 and 31 look at byte 381; model 32 keeps bytes 100..123.
    useModel(MoorlinCTDnr);
    ram = QByteArray(456, '\0');
    ram[380] = 2;
    ASSERT_TRUE(LoadRamImage(file("c.MRD", ram)));
    EXPECT_TRUE(CurrentRecorder().PorFault);
    useModel(PTFumaroNr);
    ram = pattern(456, 8);
    // The pattern would leave 112 here (56 * 11 + 8, modulo 256), so the byte is cleared by hand.
    ram[56] = 0;
    ASSERT_TRUE(LoadRamImage(file("d.MRD", ram)));
    EXPECT_FALSE(CurrentRecorder().PorFault);
    // Offset 99 is byte 100, and 24 bytes reach byte 123. Unlike the images, these settings start
    // at element 0.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(CurrentRecorder().FumaroRamSettings.data()), 24), ram.mid(99, 24));
}

} // namespace
