#include "platform/TextFile.h"

#include "support/TestFiles.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Accepts the first `limit` bytes, then fails every write (a disk that fills up).
class FailingDevice : public QIODevice {
public:
    explicit FailingDevice(qint64 limit) : limit_(limit) {}
    QByteArray written;

protected:
    qint64 readData(char*, qint64) override {
        setErrorString(QStringLiteral("Input/output error"));
        return -1;
    }
    qint64 writeData(const char* data, qint64 len) override {
        const qint64 room = limit_ - written.size();
        if (room <= 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        const qint64 n = std::min(room, len);
        written.append(data, n);
        return n;
    }

private:
    qint64 limit_;
};

std::vector<QString> readAll(const QByteArray& bytes) {
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    TextReader reader;
    EXPECT_TRUE(reader.open(&buf));
    std::vector<QString> lines;
    QString line;
    while (reader.readLine(line))
        lines.push_back(line);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_TRUE(reader.errorText().isEmpty());
    return lines;
}

} // namespace

TEST(TextWriter, WritesWindows1252WithCrLfInEveryMode) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    {
        TextWriter w;
        ASSERT_TRUE(w.open(path));
        w.write(u"20");
        w.writeLine(u"°C");
        w.writeLine();
        w.writeLine(u"Ω");
        ASSERT_TRUE(w.close()) << w.errorText().toStdString();
    }
    EXPECT_EQ(ReadFileBytes(path), QByteArray("20\xB0"
                                              "C\r\n\r\n?\r\n"));

    TextWriter append;
    ASSERT_TRUE(append.open(path, TextWriter::Mode::Append));
    append.writeLine(u"more");
    ASSERT_TRUE(append.close());
    EXPECT_EQ(ReadFileBytes(path), QByteArray("20\xB0"
                                              "C\r\n\r\n?\r\nmore\r\n"));

    TextWriter truncate;
    ASSERT_TRUE(truncate.open(path, TextWriter::Mode::Truncate));
    truncate.writeLine(u"new");
    ASSERT_TRUE(truncate.close());
    EXPECT_EQ(ReadFileBytes(path), QByteArray("new\r\n"));
}

TEST(TextWriter, LargeOutputCrossesTheBufferIntact) {
    QTemporaryDir dir;
    const QString path = dir.filePath("big.txt");
    const QString line = QString(999, u'x');
    TextWriter w;
    ASSERT_TRUE(w.open(path, TextWriter::Mode::Atomic));
    for (int i = 0; i < 300; ++i)
        w.writeLine(line);
    ASSERT_TRUE(w.close());
    const QByteArray bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), 300 * 1001);
    EXPECT_EQ(bytes.count("\r\n"), 300);
}

// Bytes already encoded go out as they are, in order with the encoded text, across many
// buffer flushes, and lines longer than the buffer too.
TEST(TextWriter, EncodedBytesInterleaveWithTextAcrossFlushes) {
    QTemporaryDir dir;
    const QString path = dir.filePath("mixed.txt");
    QByteArray expected;
    TextWriter w;
    ASSERT_TRUE(w.open(path));
    for (int i = 0; i < 20000; ++i) {
        std::string bytes(1, '\xB0');
        bytes += std::to_string(i);
        w.writeEncoded(bytes);
        w.write(u"\u00B0");
        w.writeEncodedLine(bytes);
        w.writeLine(u"x\u03A9");
        expected += QByteArray::fromStdString(bytes) + "\xB0" + QByteArray::fromStdString(bytes) + "\r\nx?\r\n";
    }
    const std::string huge(200000, 'h');
    w.writeEncodedLine(huge);
    w.writeLine(QString(150000, u'q'));
    expected += QByteArray::fromStdString(huge) + "\r\n" + QByteArray(150000, 'q') + "\r\n";
    ASSERT_TRUE(w.close()) << w.errorText().toStdString();
    EXPECT_EQ(ReadFileBytes(path), expected);
}

TEST(TextWriter, AtomicReplacesOnlyOnSuccessfulClose) {
    QTemporaryDir dir;
    const QString path = dir.filePath("s.txt");
    WriteFileBytes(path, "old\r\n");
    {
        TextWriter w;
        ASSERT_TRUE(w.open(path, TextWriter::Mode::Atomic));
        w.writeLine(u"half written");
        EXPECT_EQ(ReadFileBytes(path), QByteArray("old\r\n"));
        // Destroyed without close(): the earlier file stays and no temp is left behind.
    }
    EXPECT_EQ(ReadFileBytes(path), QByteArray("old\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"s.txt"});

    TextWriter w;
    ASSERT_TRUE(w.open(path, TextWriter::Mode::Atomic));
    w.writeLine(u"new");
    ASSERT_TRUE(w.close());
    EXPECT_EQ(ReadFileBytes(path), QByteArray("new\r\n"));
}

TEST(TextWriter, WriteErrorsMakeCloseFail) {
    // The device takes 10 bytes; both a small close-time flush and a large mid-write
    // flush must report the failure.
    for (int lines : {2, 5000}) {
        FailingDevice dev(10);
        dev.open(QIODevice::WriteOnly);
        TextWriter w;
        ASSERT_TRUE(w.open(&dev));
        for (int i = 0; i < lines; ++i)
            w.writeLine(u"0123456789abcdef");
        EXPECT_FALSE(w.close()) << lines;
        EXPECT_TRUE(w.errorText().contains("No space left on device")) << w.errorText().toStdString();
        EXPECT_EQ(dev.written.size(), 10);
    }
}

TEST(TextWriter, FullDiskAndBadPathReportPathAndReason) {
    // A device is no file to write: refused at the open, named with what it is.
    if (QFile::exists("/dev/full")) {
        TextWriter w;
        EXPECT_FALSE(w.open("/dev/full"));
        EXPECT_EQ(w.errorText(), "Cannot open \"/dev/full\" for writing: it is a device");
    }
    QTemporaryDir dir;
    const QString bad = dir.filePath("no/such/folder/x.txt");
    for (auto mode : {TextWriter::Mode::Truncate, TextWriter::Mode::Append, TextWriter::Mode::Atomic}) {
        TextWriter w;
        EXPECT_FALSE(w.open(bad, mode));
        w.writeLine(u"ignored");
        EXPECT_FALSE(w.close());
        EXPECT_TRUE(w.errorText().contains(bad)) << w.errorText().toStdString();
    }
}

TEST(TextReader, EndsLinesAtCrLfLfOrCr) {
    struct Case { QByteArray in; std::vector<QString> out; };
    const Case cases[] = {
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"", {}},
        {"a\r\n", {"a"}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\nb", {"a", "", "b"}},
        {"x\r", {"x"}},
        {"\r\r\n", {"", ""}},
        {"20\xB0" "C\x80", {QString::fromUtf8("20°C€")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readAll(c.in), c.out) << c.in.toStdString();
}

TEST(TextReader, LinesAcrossChunkBoundaries) {
    // A CR as the last byte of one read with its LF in the next, and a line longer
    // than a read.
    const QByteArray first(65535, 'x');
    const QByteArray longLine(200000, 'y');
    const auto lines = readAll(first + "\r\n" + longLine + "\r\nz");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 65535);
    EXPECT_EQ(lines[1], QString::fromLatin1(longLine));
    EXPECT_EQ(lines[2], "z");
}

TEST(TextReader, ReadAllLinesAndErrors) {
    QTemporaryDir dir;
    const QString path = dir.filePath("r.txt");
    WriteFileBytes(path, "one\r\ntwo");
    EXPECT_EQ(TextReader::readAllLines(path), QStringList({"one", "two"}));
    EXPECT_EQ(TextReader::readAllLines(dir.filePath("missing.txt")), std::nullopt);

    TextReader missing;
    EXPECT_FALSE(missing.open(dir.filePath("missing.txt")));
    EXPECT_TRUE(missing.errorText().contains("missing.txt"));
    QString line;
    EXPECT_FALSE(missing.readLine(line));

    FailingDevice dev(0);
    dev.open(QIODevice::ReadOnly);
    TextReader broken;
    EXPECT_FALSE(broken.open(&dev));
    EXPECT_FALSE(broken.readLine(line));
    EXPECT_TRUE(broken.errorText().contains("Input/output error"));
}

// A file's bytes land after what was written, exactly as they are (no re-encoding, line ends
// kept), and what is written after them follows them: in every file mode (the kernel's copy)
// and on a plain device (the buffer's copy). A file that cannot be read is an error naming it.
TEST(TextWriter, FileContentsFollowWhatWasWritten) {
    QTemporaryDir dir;
    const QString source = dir.filePath("rows.tmp");
    QByteArray rows;
    for (int i = 0; i < 30000; ++i) // past the writer's buffer and any single copy step
        rows += QByteArray::number(i) + "\t\xB0\r\n";
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(rows), rows.size());
    }
    const QByteArray expected = QByteArray("head \xE9\r\n") + rows + "tail\r\n";
    for (auto mode : {TextWriter::Mode::Truncate, TextWriter::Mode::Atomic, TextWriter::Mode::Append}) {
        const QString target = dir.filePath("out.txt");
        QFile::remove(target);
        TextWriter w;
        ASSERT_TRUE(w.open(target, mode));
        w.writeLine(u"head \u00E9");
        ASSERT_TRUE(w.writeFileContents(source)) << w.errorText().toStdString();
        w.writeLine(u"tail");
        ASSERT_TRUE(w.close());
        EXPECT_EQ(ReadFileBytes(target), expected) << static_cast<int>(mode);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TextWriter w;
    ASSERT_TRUE(w.open(&buffer));
    w.writeLine(u"head \u00E9");
    ASSERT_TRUE(w.writeFileContents(source));
    w.writeLine(u"tail");
    ASSERT_TRUE(w.close());
    EXPECT_EQ(buffer.data(), expected);

    const QString missing = dir.filePath("gone.tmp");
    TextWriter m;
    ASSERT_TRUE(m.open(dir.filePath("m.txt")));
    EXPECT_FALSE(m.writeFileContents(missing));
    EXPECT_FALSE(m.close());
    EXPECT_TRUE(m.errorText().contains(missing)) << m.errorText().toStdString();
}
