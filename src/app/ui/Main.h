#pragma once
// The program's frame window: menus, the workspace for child windows and the status bar.
// It is also the shell that the recorder logic reaches through IShellServices.
#include "core/ShellServices.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>

class QLabel;
class QMdiArea;
class QMenu;
class QAction;
class QMdiSubWindow;
class Registry;

class TMainForm : public QMainWindow, public IShellServices {
    Q_OBJECT
public:
    explicit TMainForm(const QStringList& arguments, QWidget* parent = nullptr);
    ~TMainForm() override;

    // IShellServices; callable from any thread.
    void SetOffline() override;
    void SetStatusText(int Panel, const QString& Text) override;
    void ChangeRecorderType(TLoggerType TypeIndex, bool CloseChildren) override;
    void ViewTextFile(const QString& FileName, bool Skip) override;
    QString ApplicationTitle() override;

    QString ApplicationDir;
    QMenu* LogFiles1 = nullptr;
    QMdiArea* Workspace = nullptr;
    QAction* Connect1 = nullptr;
    QAction* NewType1 = nullptr;
    QAction* RID1 = nullptr;

    QString StatusText(int Panel) const;
    // The child window showing FileName, if one is open.
    QMdiSubWindow* FindTextChild(const QString& FileName) const;

private:
    void buildMenus();
    void buildStatusBar();
    void updateCaption();
    void enableOfflineItems();
    void showTextChild(const QString& FileName);
    void viewApplicationLog();

    std::unique_ptr<Registry> registry_;
    QLabel* panels_[5] = {};
};
