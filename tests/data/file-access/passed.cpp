// Lines near the forbidden calls that the check must let pass (tests/fileaccess). Never built.
#include <QFile>
#include <fstream>

bool open(const QString& Path, int Mode);
QImage CaptureScreen(bool ForegroundOnly = false);
QPixmap ChartPicture(const QSize& Size) const;

void nearMisses(const QString& name, const QString& other, std::atomic<int>& count, QString& text) {
    QFile file;
    QFile& same = file;
    QString reason;
    OpenForReading(file, name, reason);
    file.open(QIODevice::ReadOnly);
    RenameFile(name, other, reason);
    MakeFolder(name, reason);
    QFile::remove(name);
    QFile::exists(name);
    QFile::permissions(name);
    QTemporaryFile temporary(name + "-XXXXXX");
    temporary.open();
    const int n = count.load(std::memory_order_acquire) + count.load();
    text.truncate(0);
    std::copy(text.begin(), text.end(), other.begin());
    std::ranges::copy(text, other.begin());
    QImage image(size, QImage::Format_RGB32);
    QImage blank;
    QImageWriter writer(&buffer, "JPG");
    zip_t* archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
    const QString quoted = "QFile::copy(name, other); mkpath(name)";
    // QFile::copy(name, other) in a comment
    renameFile(name, other);
    fileName.isEmpty();
    reopened = true;
    // A mode set through the open file, or only looked at.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    same.setPermissions(QFile::permissions(name));
    ::fchmod(fd, 0644);
    fchmod(file.handle(), mode);
    QFileInfo(name).permissions();
    std::filesystem::status(path).permissions();
    ::fstat(fd, &st);
    // Names taken away and folders listed: nothing is written through a link.
    QDir(name).remove(other);
    QDir(name).rmdir(other);
    QDir(name).entryList(QDir::Files);
    // Smart pointers to files that are given no name.
    QSharedPointer<QFile> shared;
    auto unnamed = QSharedPointer<QFile>::create();
    auto owned = std::make_unique<QFile>();
    // Another name for a class that reads no file.
    TText alias(name);
    // The program's own function named open, called without the system's O_ flags.
    auto open = [](const QString&, int) {};
    open(name, 1);
    if (reopened) { open(name, 2); } else { open(name, 3); }
}

QFile::Permissions permissions(const QString& Path, bool Owner);
using TText = QString;

// Members named as QFile and QSettings members elsewhere are (caught.h), and this unit's own
// QFile and QImageReader members given no name.
struct TPasses {
    TPasses(TextWriter& Log, TRegistry& Settings, QBuffer& Buffer);
    TextWriter& log_;
    TRegistry& kept_;
    QFile file_;
    QImageReader reader_;
};
TPasses::TPasses(TextWriter& Log, TRegistry& Settings, QBuffer& Buffer)
    : log_(Log), kept_(Settings), file_(), reader_(&Buffer) {}
