// A header is read too.
#include <fstream>

using TPlainFile = QFile;
typedef QFile TOtherFile;
using TDeeperFile = TPlainFile;
using TStore = QSettings;

struct TKeeps {
    explicit TKeeps(const QString& path);
    TKeeps(const QString& path, int);
    std::ifstream In; // caught: std::fstream
    QFile log_;
    QSettings kept_;
    TPlainFile aliased_;
};
