/*
 * Shows the current group as a tree in a docked panel and carries the user's edits back to the
 * group. Notifications go to Poster, which queues them for GroupEvent and MemberEvent; these look
 * the group up again and redraw from its present state. Edits run the other way: the delegate
 * hands the text to ApplyEdit, which changes the group, and the tree follows through the
 * notification. The handlers find nodes by position, so the order of nodes from GroupTreeNodes and
 * MemberNode matters.
 */
#include "app/ui/GroupViewer.h"

#include "app/GroupTree.h"
#include "app/IniGroupListener.h"
#include "app/RecorderFiles.h"
#include "core/EditionNames.h"
#include "core/FileGroupListener.h"
#include "core/GroupUtils.h"
#include "core/VornMessage.h"
#include "platform/AppError.h"
#include "platform/FileAccess.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMutex>
#include <QString>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdint>
#include <vector>

namespace {
constexpr int EditableRole = Qt::UserRole + 1;
// 0 marks the remaining nodes, for which ApplyEdit does nothing.
constexpr int KindRole = Qt::UserRole + 2; // 1 group description, 2 member alias, 3 member description
// The member's index in the group. The children of a member node carry the same index as their
// parent, and top-level nodes carry -1.
constexpr int IndexRole = Qt::UserRole + 3;

// The editor shows a description without its "Description: "; the text goes to the group,
// whose notification rewrites the node.
class EditDelegate : public QStyledItemDelegate {
public:
    // The tree is the QObject parent and so deletes the delegate.
    EditDelegate(TGroupViewerForm* Viewer, QTreeWidget* Tree) : QStyledItemDelegate(Tree), viewer(Viewer), tree(Tree) {}
    // While a node is edited F2 belongs to the editor; the shortcut comes back when it closes.
    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
        viewer->Edit1->setShortcut(QKeySequence());
        // The editor's destruction is the signal used because it comes however the edit ends,
        // committed or cancelled.
        QObject::connect(editor, &QObject::destroyed, viewer,
                         [v = viewer] { v->Edit1->setShortcut(QKeySequence(Qt::Key_F2)); });
        return editor;
    }
    void setEditorData(QWidget* Editor, const QModelIndex& Index) const override {
        // The flag tells descriptions from aliases: kind 2 is an alias and has no prefix to take
        // off.
        if (auto* e = qobject_cast<QLineEdit*>(Editor))
            e->setText(EditorText(Index.data().toString(), Index.data(KindRole).toInt() != 2));
    }
    // Nothing is written to the model. The node keeps its old text until a notification arrives,
    // so a text that the group does not take over never appears in the tree.
    void setModelData(QWidget* Editor, QAbstractItemModel*, const QModelIndex& Index) const override {
        if (auto* e = qobject_cast<QLineEdit*>(Editor))
            viewer->ApplyEdit(tree->itemFromIndex(Index), e->text());
    }

private:
    TGroupViewerForm* viewer;
    QTreeWidget* tree;
};

QTreeWidgetItem* makeItem(const TGroupTreeNode& Node, int Kind, int Index) {
    auto* item = new QTreeWidgetItem(QStringList{Node.Text});
    // Editable is kept twice: the role answers IsEditable, while the item flag lets Qt's own edit
    // triggers open an editor. A QTreeWidgetItem is not editable by default.
    item->setData(0, EditableRole, Node.Editable);
    item->setData(0, KindRole, Kind);
    item->setData(0, IndexRole, Index);
    if (Node.Editable)
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

QTreeWidgetItem* makeMemberItem(const TGroupMember& Member, int Index) {
    const TGroupTreeNode node = MemberNode(Member);
    QTreeWidgetItem* item = makeItem(node, 2, Index);
    // The children must stay in the order of the mc... event codes, since MemberEvent uses the
    // code as the child's position. An editable child is taken to be the member's description,
    // kind 3.
    for (const TGroupTreeNode& child : node.Children)
        item->addChild(makeItem(child, child.Editable ? 3 : 0, Index));
    return item;
}

// Finds the member by its address. It runs inside the notification, while the member still exists,
// so that only a number has to be queued; -1 means no owner, or not in the owner's list.
int memberIndex(TGroupMember& Member) {
    if (!Member.Owner)
        return -1;
    for (int i = 0; i < Member.Owner->Count(); ++i)
        if (Member.Owner->GetMember(i) == &Member)
            return i;
    return -1;
}
} // namespace

// Queues values only: the group or member may be gone by the time the GUI thread runs.
class TGroupViewerForm::Poster : public IGroupListener {
public:
    explicit Poster(TGroupViewerForm* V) : viewer(V) {}
    // The shared listener can outlive the viewer, as the groups are given it too. The lock makes
    // this wait for a notification that is just posting; later ones find a null viewer and do
    // nothing. Calls already queued are dropped by Qt when the receiver is destroyed.
    void Detach() {
        QMutexLocker lock(&mutex);
        viewer = nullptr;
    }
    void GroupChanged(TLoggerGroup& Group, uint8_t Event) override {
        // Read before locking, so that the mutex is not held during a call into the group.
        const QString file = Group.GetFileName();
        QMutexLocker lock(&mutex);
        // Posting under the lock keeps the viewer from being destroyed between the test and the
        // call. The connection is queued even when the notification comes on the GUI thread, so
        // the tree does not change in the middle of an edit or of the group's own call.
        if (TGroupViewerForm* v = viewer)
            QMetaObject::invokeMethod(v, [v, file, Event] { v->GroupEvent(file, Event); }, Qt::QueuedConnection);
    }
    void MemberChanged(TGroupMember& Member, uint8_t Event) override {
        const QString file = Member.Owner ? Member.Owner->GetFileName() : QString();
        const int index = memberIndex(Member);
        QMutexLocker lock(&mutex);
        if (TGroupViewerForm* v = viewer)
            QMetaObject::invokeMethod(v, [v, file, index, Event] { v->MemberEvent(file, index, Event); },
                                      Qt::QueuedConnection);
    }

private:
    QMutex mutex;
    TGroupViewerForm* viewer;
};

TGroupViewerForm::TGroupViewerForm(QMainWindow* Main)
    : QDockWidget(QStringLiteral("Group View"), Main), listener_(std::make_shared<Poster>(this)) {
    setObjectName(QStringLiteral("GroupPnl"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(body);
    TreeView1 = new QTreeWidget(body);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setItemDelegate(new EditDelegate(this, TreeView1));
    TreeView1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(ToolBar);
    layout->addWidget(TreeView1);
    setWidget(body);

    auto action = [this](const char* name, const QString& caption, const QString& hint) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setStatusTip(hint);
        a->setToolTip(hint);
        return a;
    };
    NewGrp = action("NewGrp", QStringLiteral("New Group"), QStringLiteral("Create New Group"));
    OpenGrp = action("OpenGrp", QStringLiteral("Open Group"), QStringLiteral("Open Existing Group"));
    SendGrp = action("SendGrp", QStringLiteral("Send Group To"), QStringLiteral("Send Group To Another Application"));
    CloseGrp = action("CloseGrp", QStringLiteral("Close Group"), QStringLiteral("Close Group"));
    ShowGrp = action("ShowGrp", QStringLiteral("Show Group View"), QStringLiteral("Display Group View"));
    Send2Vt = action("Send2Vt", QStringLiteral("Send To Vestrel"), QStringLiteral("Send Group To Vestrel"));
    Send2Ulq = action("Send2Ulq", QStringLiteral("Send To Ulq"), QStringLiteral("Send Group To Ulq"));
    Edit1 = action("Edit1", QStringLiteral("Edit"), QString());
    Edit1->setShortcut(QKeySequence(Qt::Key_F2));
    // No group is open yet; ShowGroupView and GroupEvent enable these two.
    CloseGrp->setEnabled(false);
    SendGrp->setEnabled(false);
    ShowGrp->setVisible(false);

    auto* sendMenu = new QMenu(this);
    sendMenu->addAction(Send2Vt);
    sendMenu->addAction(Send2Ulq);
    SendGrp->setMenu(sendMenu);
    ToolBar->addAction(NewGrp);
    ToolBar->addAction(OpenGrp);
    ToolBar->addAction(SendGrp);
    // SendGrp has no triggered handler of its own, so a click on its button must open the menu at
    // once.
    if (auto* b = qobject_cast<QToolButton*>(ToolBar->widgetForAction(SendGrp)))
        b->setPopupMode(QToolButton::InstantPopup);
    ToolBar->addAction(CloseGrp);

    Group1 = new QMenu(QStringLiteral("Group"), Main);
    Group1->setObjectName(QStringLiteral("Group1"));
    Group1->addAction(NewGrp);
    Group1->addAction(OpenGrp);
    // The send action itself, so the menu's entry carries its caption and its enabling.
    Group1->addAction(SendGrp);
    Group1->addSeparator();
    Group1->addAction(CloseGrp);
    Group1->addAction(ShowGrp);
    const QList<QAction*> top = Main->menuBar()->actions();
    // Inserting before the second menu puts this one right after the first. With fewer than two
    // menus the null action appends it, so the position depends on Main's menus existing already.
    Main->menuBar()->insertMenu(top.size() > 1 ? top[1] : nullptr, Group1);
    // CurrentGroup may have changed while its event still waits in the queue, so the menu asks it
    // directly on opening.
    connect(Group1, &QMenu::aboutToShow, this, [this] { SendGrp->setEnabled(CurrentGroup != nullptr); });

    connect(NewGrp, &QAction::triggered, this, [this] { NewGroup(); });
    connect(OpenGrp, &QAction::triggered, this, [this] { OpenGroup(); });
    connect(CloseGrp, &QAction::triggered, this, &TGroupViewerForm::CloseGroup);
    connect(ShowGrp, &QAction::triggered, this, &TGroupViewerForm::ShowGroupView);
    connect(Send2Vt, &QAction::triggered, this, [this] { SendGroup(5); });
    connect(Send2Ulq, &QAction::triggered, this, [this] { SendGroup(4); });
    connect(Edit1, &QAction::triggered, this, [this] {
        if (QTreeWidgetItem* item = TreeView1->currentItem(); item && IsEditable(item))
            TreeView1->editItem(item);
    });
    connect(TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QTreeWidgetItem* item = TreeView1->itemAt(pos);
        if (!item)
            return;
        // Edit1 works on the current item, so the node under the mouse has to become current
        // before the menu is shown.
        TreeView1->setCurrentItem(item);
        QMenu menu;
        if (IsEditable(item))
            menu.addAction(Edit1);
        if (!menu.isEmpty())
            menu.exec(TreeView1->viewport()->mapToGlobal(pos));
    });
    // A shortcut works only for an action that is attached to a widget. Edit1 is on neither the
    // tool bar nor the "Group" menu, so without this F2 would do nothing.
    addAction(Edit1);

    Main->addDockWidget(Qt::LeftDockWidgetArea, this);
    hide();
}

TGroupViewerForm::~TGroupViewerForm() {
    // Detached first, so that a notification caused by dropping the current group is not posted to
    // a form under destruction.
    listener_->Detach();
    TLoggerGroup::SetCurrent(nullptr);
}

std::shared_ptr<IGroupListener> TGroupViewerForm::Listener() const {
    return listener_;
}

bool TGroupViewerForm::IsEditable(const QTreeWidgetItem* Item) {
    return Item && Item->data(0, EditableRole).toBool();
}

// The viewer's, ini and RF listeners are shared objects, while each call makes a new file
// listener. NewGroup asks for the RF listener; OpenGroupFile does not.
TGroupListeners TGroupViewerForm::listeners(bool WithRf) const {
    TGroupListeners l{listener_, GetIniGroupListener(), std::make_shared<TFileGroupListener>()};
    if (WithRf)
        l.push_back(GetRFLoggerAddedListener());
    return l;
}

bool TGroupViewerForm::NewGroup() {
    QString name;
    QString description;
    // These are the characters that Windows does not allow in file names.
    const QString forbidden = QStringLiteral("\"*/:<>?\\|");
    // Without a registered input dialog the result is the same as for Cancel.
    const std::shared_ptr<IGroupNameInput> input = GroupNameInput();
    if (!input || !input->Execute(QStringLiteral("New Group"), QStringLiteral("Name"), QString(), forbidden, name,
                                  description))
        return false;
    try {
        // The tree is not filled here; that happens when the queued event reaches GroupEvent.
        TLoggerGroup::CreateNew(name, EditionIndex, true, listeners(true), JoinDescriptionLines(description));
    } catch (const AppError& e) {
        VornMessageBox(e.text(), QString(), MB_ICONERROR);
        return false;
    }
    return true;
}

bool TGroupViewerForm::OpenGroupFile(const QString& FileName) {
    try {
        TLoggerGroup::Open(FileName, listeners(false), true);
    } catch (const AppError& e) {
        // A failed open leaves no group at all, not even the earlier one. Both steps come before
        // the box, whose modal loop would otherwise run with the old tree still on view.
        TLoggerGroup::SetCurrent(nullptr);
        TreeView1->clear();
        VornMessageBox(e.text(), QString(), MB_ICONERROR);
        return false;
    }
    return true;
}

bool TGroupViewerForm::OpenGroup() {
    const QString folder = TLoggerGroup::GroupsFolder();
    // The dialog starts there; a folder that cannot be made leaves it where it starts by itself.
    QString ignored;
    MakeFolder(folder, ignored);
    const QString file = FileDialogs().OpenOne(QString(), folder, QStringLiteral("Groups (*.GRP)"), QString());
    return !file.isEmpty() && OpenGroupFile(file);
}

// The panel disappears at once, but the tree is emptied and SendGrp disabled only when the queued
// geClosed arrives.
void TGroupViewerForm::CloseGroup() {
    ShowGrp->setEnabled(true);
    CloseGrp->setEnabled(false);
    hide();
    TLoggerGroup::CloseCurrent();
}

void TGroupViewerForm::ShowGroupView() {
    ShowGrp->setEnabled(false);
    CloseGrp->setEnabled(true);
    show();
}

void TGroupViewerForm::SendGroup(uint8_t Edition) {
    VornMessageBox(SendGroupResultText(SendGroupToEdition(CurrentGroup.get(), Edition)), QString(), MB_OK);
}

// The member nodes hang below the fourth top-level node. Null while the tree is empty, which
// callers must check.
QTreeWidgetItem* TGroupViewerForm::membersNode() const {
    return TreeView1->topLevelItemCount() > 3 ? TreeView1->topLevelItem(3) : nullptr;
}

void TGroupViewerForm::rebuild(TLoggerGroup& Group) {
    TreeView1->clear();
    const std::vector<TGroupTreeNode> nodes = GroupTreeNodes(Group);
    // Node 1 is the group's description and gets kind 1; the others get kind 0. For a group of two
    // members, the node at position 3 then receives children with indexes 0 and 1.
    for (size_t i = 0; i < nodes.size(); ++i)
        TreeView1->addTopLevelItem(makeItem(nodes[i], i == 1 ? 1 : 0, -1));
    if (QTreeWidgetItem* members = membersNode()) {
        for (int i = 0; i < Group.Count(); ++i)
            if (const TGroupMember* m = Group.GetMember(i))
                members->addChild(makeMemberItem(*m, i));
        members->setExpanded(true);
    }
}

void TGroupViewerForm::GroupEvent(const QString& GroupFile, uint8_t Event) {
    // Handled before the name check, because CurrentGroup may already be null or another group. If
    // A is closed and B opened quickly, this clears the tree although B is current, and B's own
    // geOpened, next in the queue, fills it again.
    if (Event == geClosed) {
        SendGrp->setEnabled(false);
        TreeView1->clear();
        return;
    }
    TLoggerGroup* group = CurrentGroup.get();
    if (!group || group->GetFileName() != GroupFile)
        return;
    if (Event == geOpened || Event == geCreated) {
        SendGrp->setEnabled(true);
        rebuild(*group);
        ShowGroupView();
    } else if (Event == geDescriptionChanged && TreeView1->topLevelItemCount() > 1) {
        // The text is taken from the group now and not from the event, so after several quick
        // changes each queued event writes the latest description.
        TreeView1->topLevelItem(1)->setText(0, QStringLiteral("Description: ") + group->Description);
    }
}

void TGroupViewerForm::MemberEvent(const QString& GroupFile, int Index, uint8_t Event) {
    TLoggerGroup* group = CurrentGroup.get();
    if (!group || group->GetFileName() != GroupFile)
        return;
    const TGroupMember* member = group->GetMember(Index);
    QTreeWidgetItem* members = membersNode();
    if (!member || !members)
        return;
    // If a third member is added before the rebuild for geOpened has run, that rebuild already
    // shows three nodes; this event then has Index 2, which is below 3, and adds nothing.
    if (Event == meAdded) {
        // A rebuild queued before this event may already show the member.
        if (Index >= members->childCount())
            members->addChild(makeMemberItem(*member, Index));
        return;
    }
    QTreeWidgetItem* node = Index < members->childCount() ? members->child(Index) : nullptr;
    if (!node)
        return;
    // The alias is the member node's own text. Codes from mcDescription up to mcCount - 1 serve
    // directly as the child's position; others are ignored, as is a position the node does not
    // have.
    if (Event == meAliasChanged)
        node->setText(0, member->Alias);
    else if (Event >= mcDescription && Event < mcCount && Event < node->childCount())
        node->child(Event)->setText(0, MemberChildText(*member, Event));
}

void TGroupViewerForm::ApplyEdit(QTreeWidgetItem* Item, const QString& Text) {
    TLoggerGroup* group = CurrentGroup.get();
    if (!group || !Item)
        return;
    const int kind = Item->data(0, KindRole).toInt();
    if (kind == 1) {
        group->SetDescription(Text);
        return;
    }
    // Alias and description nodes both hold the member's index, so one lookup serves kinds 2 and
    // 3. An edit whose member is no longer found is dropped.
    TGroupMember* member = group->GetMember(Item->data(0, IndexRole).toInt());
    if (!member)
        return;
    if (kind == 2)
        member->SetAlias(Text);
    else if (kind == 3)
        member->SetDescription(Text);
}
