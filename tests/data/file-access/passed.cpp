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
}
