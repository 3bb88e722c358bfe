// One line of every kind of file call that the file rule forbids outside platform/, each marked
// with the kind the check must name for it (tests/fileaccess/ExpectCaught.cmake). Never built.
#include <fstream>

void everyKind(const QString& name, const QString& other, const char* path, QFile& in) {
    QFile::copy(name, other); // caught: QFile::copy, ::rename, ::link or ::resize by name
    QFile::rename(name, other); // caught: QFile::copy, ::rename, ::link or ::resize by name
    QFile::link(name, other); // caught: QFile::copy, ::rename, ::link or ::resize by name
    QFile::resize(name, 0); // caught: QFile::copy, ::rename, ::link or ::resize by name
    in.copy(other); // caught: a file copied, renamed or linked through an object
    in.rename(other); // caught: a file copied, renamed or linked through an object
    QDir(name).rename(path, other); // caught: a file copied, renamed or linked through an object
    QFile f(name); // caught: a QFile given a name
    QFile g{name}; // caught: a QFile given a name
    QFile wrapped( // caught: a QFile given a name
        name);
    QFile(name).open(QIODevice::ReadOnly); // caught: a QFile given a name
    auto owned = std::make_unique<QFile>(name); // caught: a QFile given a name
    in.setFileName(name); // caught: a file given a name
    printer.setOutputFileName(name); // caught: a printer or PDF writer writing a file by name
    QPdfWriter pdf(name); // caught: a printer or PDF writer writing a file by name
    QSaveFile save(name); // caught: QSaveFile
    QTemporaryFile::createNativeFile(name); // caught: a copy of a file made by QTemporaryFile
    image.save(name); // caught: a picture read or written by name
    pixmap->load(name); // caught: a picture read or written by name
    QImage picture(name); // caught: a picture read or written by name
    QImageReader reader(name); // caught: a file read or written by name
    QSettings settings(name, QSettings::IniFormat); // caught: a file read or written by name
    QLockFile lock(name); // caught: a file read or written by name
    auto kept = std::make_unique<QSettings>(name, QSettings::IniFormat); // caught: a file read or written by name
    process.setStandardOutputFile(name); // caught: a process's input or output file by name
    zip_t* zip = zip_open(path, ZIP_CREATE, &error); // caught: a zip archive opened by name
    QDir().mkpath(name); // caught: a folder made by name
    QDir(name).mkdir(other); // caught: a folder made by name
    ::mkdir(path, 0777); // caught: a folder made by name
    std::filesystem::create_directories(path, ec); // caught: a folder made by name
    std::ofstream out(path); // caught: std::fstream
    std::fstream both(path); // caught: std::fstream
    std::filebuf buffer; // caught: std::fstream
    FILE* file = fopen(path, "r"); // caught: fopen
    freopen(path, "w", stdout); // caught: fopen
    int fd = ::open(path, O_RDONLY); // caught: ::open
    fd = open(path, O_RDONLY); // caught: ::open
    if ((fd = ::openat(AT_FDCWD, path, O_RDONLY)) < 0) // caught: ::open
        return;
    std::rename(path, other); // caught: a rename or copy by name
    fs::rename(path, other, ec); // caught: a rename or copy by name
    ::renameat2(AT_FDCWD, path, AT_FDCWD, other, 0); // caught: a rename or copy by name
    std::filesystem::copy_file(path, other); // caught: a rename or copy by name
    ::truncate(path, 0); // caught: a rename or copy by name
    fs::copy(path, other); // caught: a rename or copy by name
    ::link(path, other); // caught: a link made by name
    symlink(path, other); // caught: a link made by name
    std::filesystem::create_symlink(path, other); // caught: a link made by name
    ::mkfifo(path, 0600); // caught: a FIFO or device made by name
    QFile::setPermissions(name, QFileDevice::ReadOwner); // caught: a mode set by name
    std::filesystem::permissions(path, fs::perms::owner_read); // caught: a mode set by name
    fs::permissions(path, perms, ec); // caught: a mode set by name
    permissions(path, perms); // caught: a mode set by name
    ::chmod(path, 0644); // caught: a mode set by name
    chmod(path, 0644); // caught: a mode set by name
    fchmodat(AT_FDCWD, path, 0644, 0); // caught: a mode set by name
    QDir(name).removeRecursively(); // caught: a folder emptied by name
    tree->removeRecursively(); // caught: a folder emptied by name
    openat(folder, path, O_RDONLY); // caught: ::open
    creat(path, 0644); // caught: ::open
    open(path, O_WRONLY | O_CREAT, 0644); // caught: ::open
    const int braced{open(path, O_RDONLY)}; // caught: ::open
    const int flagged{open(path, flags)}; // caught: ::open
    auto document = std::make_unique<QTextDocumentWriter>(name); // caught: a file read or written by name
    auto shared = QSharedPointer<QFile>::create(name); // caught: a QFile given a name
    auto sharedToo = std::make_shared<QFile>(name); // caught: a QFile given a name
    auto lockShared = std::make_shared<QLockFile>(name); // caught: a file read or written by name
    auto readerShared = QSharedPointer<QImageReader>::create(name); // caught: a file read or written by name
    auto saveShared = QSharedPointer<QSaveFile>::create(name); // caught: QSaveFile
}

// Another name for QFile or QSettings (caught.h) is caught as the class is, an alias of an
// alias too, and so is a member of theirs given a name in an initialiser list.
void aliases(const QString& name) {
    TPlainFile plain(name); // caught: a QFile given a name
    TOtherFile other{name}; // caught: a QFile given a name
    TDeeperFile deeper(name); // caught: a QFile given a name
    auto owned = std::make_unique<TPlainFile>(name); // caught: a QFile given a name
    TStore store(name); // caught: a file read or written by name
}
TKeeps::TKeeps(const QString& path)
    : log_(path) // caught: a QFile given a name
    , kept_(path, QSettings::IniFormat) // caught: a file read or written by name
    , In(), aliased_{path} {} // caught: a QFile given a name
TKeeps::TKeeps(const QString& path, int) : In(), log_(path) {} // caught: a QFile given a name

// What a CMake list makes of ";", "[" and "\" must not hide a call or shift a line's number.
void listPitfalls(const QString& name, const QString& other, const int* table) {
    int first = table[
        0]; QFile::copy(name, other); // caught: QFile::copy, ::rename, ::link or ::resize by name
#define COPIED(a, b) \
    QFile::rename(a, b) // caught: QFile::copy, ::rename, ::link or ::resize by name
    const QString text = "a // b"; QFile::copy(name, other); // caught: QFile::copy, ::rename, ::link or ::resize by name
    if (text[0] == '"') QFile::copy(name, other); // caught: QFile::copy, ::rename, ::link or ::resize by name
    QDir().mkpath(name); const char* end = "]"; // caught: a folder made by name
}
