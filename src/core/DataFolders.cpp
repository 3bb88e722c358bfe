/*
 * Hands out one folder provider by reference: the registered object when there is one, else a
 * static default. The registered object is not owned, so it must stay alive until it is replaced
 * or reset.
 */
#include "core/DataFolders.h"

#include "platform/AppPaths.h"

namespace {

class DefaultDataFolders final : public IDataFolders {
public:
    QString GetDataPath() override { return dataPath.isEmpty() ? AppPaths::root() + QLatin1Char('/') : dataPath; }
    void SetDataPath(const QString& Path) override {
        dataPath = Path.endsWith(QLatin1Char('/')) ? Path : Path + QLatin1Char('/');
    }
    QString UserDataDir() override { return {}; }
    bool UserSubDir() override { return false; }
    QString RbdDir() override { return AppPaths::root() + QStringLiteral("/RBD"); }

    QString dataPath;
};

DefaultDataFolders defaults;
IDataFolders* registered = nullptr;

} // namespace

IDataFolders& DataFolders() { return registered ? *registered : defaults; }
IDataFolders& DefaultDataFolders() { return defaults; }
void SetDataFolders(IDataFolders* Folders) { registered = Folders; }
void ResetDataFolders() {
    registered = nullptr;
    // The default object is static and would keep a path set earlier; once emptied, GetDataPath
    // gives the root again.
    defaults.dataPath.clear();
}
