#pragma once
// The group viewer: a panel docked at the left of the main window with a tool bar and the tree
// of the current group, and the "Group" menu after "&File". It owns CurrentGroup. Listener calls
// may come from a worker: they only queue the group's file name, the member's index and the
// event, which the GUI thread resolves again against CurrentGroup (a group closed meanwhile
// is simply not found).
#include "core/LoggerGroup.h"

#include <QDockWidget>
#include <memory>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

class TGroupViewerForm : public QDockWidget {
    Q_OBJECT
public:
    // Docks itself on Main (hidden) and inserts its menu after Main's first menu.
    explicit TGroupViewerForm(QMainWindow* Main);
    ~TGroupViewerForm() override;

    // The new-group dialog, then a new current group with the viewer's listeners; False on Cancel.
    bool NewGroup();
    // Asks for a group file in the program's "Groups" folder (made when missing) through the
    // file-dialog seam and opens it; False on Cancel or a bad file.
    bool OpenGroup();
    // Opens FileName as the current group; a bad file gives its box and no group is current.
    bool OpenGroupFile(const QString& FileName);
    void CloseGroup();
    void ShowGroupView();
    // Hands the current group on (4 or 5) and shows the outcome.
    void SendGroup(uint8_t Edition);

    // The listener that queues the events to this viewer.
    std::shared_ptr<IGroupListener> Listener() const;

    // The handlers of the queued events (GUI thread).
    void GroupEvent(const QString& GroupFile, uint8_t Event);
    void MemberEvent(const QString& GroupFile, int Index, uint8_t Event);
    // Applies an edited text to the node's group description, member alias or description.
    void ApplyEdit(QTreeWidgetItem* Item, const QString& Text);
    // True for a node that can be edited (image index 0).
    static bool IsEditable(const QTreeWidgetItem* Item);

    QToolBar* ToolBar = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QMenu* Group1 = nullptr;
    QAction* NewGrp = nullptr;
    QAction* OpenGrp = nullptr;
    QAction* SendGrp = nullptr;
    QAction* CloseGrp = nullptr;
    QAction* ShowGrp = nullptr;
    QAction* Send2Vt = nullptr;
    QAction* Send2Ulq = nullptr;
    QAction* Edit1 = nullptr;

private:
    class Poster;
    void rebuild(TLoggerGroup& Group);
    QTreeWidgetItem* membersNode() const;
    TGroupListeners listeners(bool WithRf) const;

    std::shared_ptr<Poster> listener_;
};
