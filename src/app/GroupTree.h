#pragma once
// The group viewer's tree as texts: what each node of a group says, which nodes the user may
// edit, and which member child a member event rewrites. The window copies these onto its tree.
#include "core/LoggerGroup.h"

#include <QString>
#include <vector>

struct TGroupTreeNode {
    QString Text;
    bool Editable = false;
    std::vector<TGroupTreeNode> Children;
};

// Member children in order; a member event 2..7 rewrites the child of the same number.
enum TMemberChild : int {
    mcRecorder = 0,
    mcSequence,
    mcDescription,
    mcStarted,
    mcRetrieved,
    mcDab,
    mcDat,
    mcMdd,
    mcCount
};

// "yyyy.mm.dd hh:nn:ss".
QString GroupTimeText(TDateTime Time);
// "Description: " + text, at most 63 characters.
QString DescriptionNodeText(const QString& Description);
// The text of one member child.
QString MemberChildText(const TGroupMember& Member, int Child);
// The member node (its alias, editable) with its eight children.
TGroupTreeNode MemberNode(const TGroupMember& Member);
// The four top nodes: name, description (editable), created, and "Members" with every member.
std::vector<TGroupTreeNode> GroupTreeNodes(TLoggerGroup& Group);
// The text a node shows in its editor: a description node without its "Description: ".
QString EditorText(const QString& NodeText, bool DescriptionNode);

// The message after a hand-off: 0 "Group transfer OK" .. 5, "Unknown error occured" otherwise.
QString SendGroupResultText(int Result);
