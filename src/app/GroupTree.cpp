/*
 * Turns a logger group into a tree of finished strings, built from the top down: GroupTreeNodes
 * makes the top level, MemberNode one branch per member, and MemberChildText each line of that
 * branch. Nothing is kept between calls, so a changed member is shown by asking for its text
 * again. The description prefix is shared by the code that puts it on and by EditorText, which
 * takes it off.
 */
#include "app/GroupTree.h"

#include "core/CurrentLogger.h"

namespace {
const QString descriptionPrefix = QStringLiteral("Description: ");

// A time of zero or below counts as not set: a RetrieveTime of 0 gives "Retrieved: N/A".
QString timeOrNa(const QString& Head, TDateTime Time) {
    return Head + (Time > 0 ? GroupTimeText(Time) : QStringLiteral("N/A"));
}
} // namespace

QString GroupTimeText(TDateTime Time) {
    return FormatDateTime(u"yyyy.mm.dd hh:nn:ss", Time, FormatSettings::System());
}

QString DescriptionNodeText(const QString& Description) {
    // The cut counts the prefix too: its 13 characters leave 50 for the description.
    return (descriptionPrefix + Description).left(63);
}

QString MemberChildText(const TGroupMember& Member, int Child) {
    switch (Child) {
    case mcRecorder:
        return QStringLiteral("Recorder: ") + TCurrentLogger::MakeRecorderName(Member.LoggerType, Member.Serial);
    case mcSequence:
        return QStringLiteral("Sequence: ") + QString::number(Member.SequenceNr);
    case mcDescription:
        return DescriptionNodeText(Member.Description);
    case mcStarted:
        return timeOrNa(QStringLiteral("Started: "), Member.StartTime);
    case mcRetrieved:
        return timeOrNa(QStringLiteral("Retrieved: "), Member.RetrieveTime);
    case mcDab:
        return QStringLiteral("DAB: ") + Member.DabStatus();
    case mcDat:
        return QStringLiteral("DAT: ") + Member.DatStatus();
    case mcMdd:
        return QStringLiteral("MDD: ") + Member.MddStatus();
    default:
        return {};
    }
}

TGroupTreeNode MemberNode(const TGroupMember& Member) {
    TGroupTreeNode node{Member.Alias, true, {}};
    // The index is the TMemberChild value, so a child's position equals its number; a value
    // without a case in MemberChildText gives an empty node.
    for (int c = 0; c < mcCount; ++c)
        node.Children.push_back({MemberChildText(Member, c), c == mcDescription, {}});
    return node;
}

std::vector<TGroupTreeNode> GroupTreeNodes(TLoggerGroup& Group) {
    std::vector<TGroupTreeNode> nodes;
    nodes.push_back({QStringLiteral("Name: ") + Group.GetName(), false, {}});
    // Unlike a member's description, the group's is not cut to 63 characters.
    nodes.push_back({descriptionPrefix + Group.Description, true, {}});
    nodes.push_back({QStringLiteral("Created: ") + GroupTimeText(Group.Created), false, {}});
    TGroupTreeNode members{QStringLiteral("Members"), false, {}};
    // An index that yields null is skipped, so later nodes then sit lower than their group index.
    for (int i = 0; i < Group.Count(); ++i)
        if (const TGroupMember* m = Group.GetMember(i))
            members.Children.push_back(MemberNode(*m));
    nodes.push_back(std::move(members));
    return nodes;
}

QString EditorText(const QString& NodeText, bool DescriptionNode) {
    // The flag matters as well as the prefix: an alias that happens to begin with "Description: "
    // stays whole.
    if (DescriptionNode && NodeText.startsWith(descriptionPrefix))
        return NodeText.mid(descriptionPrefix.size());
    return NodeText;
}

QString SendGroupResultText(int Result) {
    switch (Result) {
    case 0:
        return QStringLiteral("Group transfer OK");
    case 1:
        return QStringLiteral("No active group");
    case 2:
        return QStringLiteral("The application path is invalid");
    case 3:
        return QStringLiteral("Failed to launch application");
    case 4:
        return QStringLiteral("Failed to establish communication\rwith the target application");
    case 5:
        return QStringLiteral("Target application did not respond");
    default:
        return QStringLiteral("Unknown error occured");
    }
}
