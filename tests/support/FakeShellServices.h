#pragma once
// A recording stand-in for the main window: clears the on-line flag like the real one and
// remembers every call.
#include "core/ShellServices.h"

#include <QStringList>
#include <vector>

class FakeShellServices : public IShellServices {
public:
    FakeShellServices();
    ~FakeShellServices() override;

    void SetOffline() override;
    void SetStatusText(int Panel, const QString& Text) override;
    void ChangeRecorderType(TLoggerType TypeIndex, bool CloseChildren) override;
    void ViewTextFile(const QString& FileName, bool Skip) override;
    QString GetDataPath() override { return dataPath.isEmpty() ? IShellServices::GetDataPath() : dataPath; }
    QString ApplicationTitle() override { return applicationTitle; }

    int offlineCalls = 0;
    std::vector<std::pair<int, QString>> statusTexts;
    std::vector<TLoggerType> typeChanges;
    QStringList viewedFiles;
    QString dataPath; // tests point it at a temporary folder (with a trailing "/")
    QString applicationTitle = "Pantrell (test)";
};
