#pragma once
// A support ticket as the compose window fills it, and the rules of that window that need no
// widgets: categories, the message body, the recorder-data choices, the required fields.
#include <QString>
#include <QStringList>
#include <cstdint>

struct TTicket {
    QString Name;
    QString Email;
    QString Category; // decimal text
    QString Subject;
    QString Message;
    uint8_t RecorderData = 0; // 0 none, 1 current recorder sequence, 2 all recorder sequences
    bool IncludeLog = false;
    bool IncludeScreenshot = false;
    bool IncludeSystemInfo = false;
    bool IncludeIni = false;
    QStringList Images;     // full paths
    QStringList OtherFiles; // full paths
};

extern const QStringList TicketCategories; // "Communication" .. "Other"

// The list index + 3; with nothing chosen (-1) the item count + 2.
QString TicketCategoryNumber(int Index, int ItemCount = static_cast<int>(5));

// "Category: " + category + CR CR + message + CR CR + "Included Files:" + CR + each list text.
QString TicketMessageBody(const QString& CategoryText, const QString& MessageText, const QStringList& FileTexts);

// A file's line in the compose window's lists: name + " (" + folder + ")".
QString TicketFileListText(const QString& Path);

// Which recorder-data choices may be made: bit i allows choice i.
uint8_t TicketRecorderDataMask(bool NoRecorder, bool HasSequenceNumber);
// The choice preselected for a mask: 1 when allowed, else 2 when allowed, else 0.
uint8_t TicketPreselectedRecorderData(uint8_t Mask);

// Name, e-mail and subject must not be empty; the flags say which are (all three are checked).
struct TTicketFieldCheck {
    bool NameEmpty = false;
    bool EmailEmpty = false;
    bool SubjectEmpty = false;
    bool Ok() const { return !NameEmpty && !EmailEmpty && !SubjectEmpty; }
};
TTicketFieldCheck ValidateTicketFields(const QString& Name, const QString& Email, const QString& Subject);

inline const QString TicketFieldsMessage = QStringLiteral("Fields marked in red cannot be empty!");

// The box after a ticket could not be sent and was kept as ZipPath: "Failed to send ticket!",
// why (Reason, a line of its own when given), the request to mail the file to Address (the
// "Support"/"Address" setting) and the file's path. No maker's address ships with the program:
// without one the sentence names none rather than leaving a gap.
QString TicketNotSentMessage(const QString& Address, const QString& ZipPath, const QString& Reason = {});
