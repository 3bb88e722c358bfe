/*
 * Stateless helpers that turn the choices of a ticket form into numbers, text and flags.
 * TicketRecorderDataMask says which choices are open, and its result feeds
 * TicketPreselectedRecorderData.
 */
#include "services/Ticket.h"

#include <QDir>
#include <QFileInfo>

// The order matters, because TicketCategoryNumber derives the number from the list position.
const QStringList TicketCategories = {QStringLiteral("Communication"), QStringLiteral("Recorder Setup (NMS)"),
                                      QStringLiteral("Measurement Data"), QStringLiteral("Suggestion"),
                                      QStringLiteral("Other")};

QString TicketCategoryNumber(int Index, int ItemCount) {
    // With five items, index 0 gives 3 and index 4 gives 7; no choice gives 5 + 2 = 7 as well, so
    // it counts as the last category.
    return QString::number(Index < 0 ? ItemCount + 2 : Index + 3);
}

QString TicketMessageBody(const QString& CategoryText, const QString& MessageText, const QStringList& FileTexts) {
    QString body = QStringLiteral("Category: ") + CategoryText + QStringLiteral("\r\r") + MessageText +
                   QStringLiteral("\r\rIncluded Files:");
    for (const QString& t : FileTexts)
        body += u'\r' + t;
    return body;
}

QString TicketFileListText(const QString& Path) {
    const QFileInfo info(Path);
    return info.fileName() + QStringLiteral(" (") + QDir::toNativeSeparators(info.absolutePath()) + u')';
}

uint8_t TicketRecorderDataMask(bool NoRecorder, bool HasSequenceNumber) {
    if (NoRecorder)
        return 1;
    // 7 sets bits 0 to 2 and allows every choice; 5 leaves out bit 1, the current sequence, which
    // needs a number.
    return HasSequenceNumber ? 7 : 5;
}

uint8_t TicketPreselectedRecorderData(uint8_t Mask) {
    // Mask 7 gives 1, mask 5 gives 2 and mask 1 gives 0.
    if (Mask & 2)
        return 1;
    if (Mask & 4)
        return 2;
    return 0;
}

TTicketFieldCheck ValidateTicketFields(const QString& Name, const QString& Email, const QString& Subject) {
    TTicketFieldCheck c;
    c.NameEmpty = Name.isEmpty();
    c.EmailEmpty = Email.isEmpty();
    c.SubjectEmpty = Subject.isEmpty();
    return c;
}

QString TicketNotSentMessage(const QString& Address, const QString& ZipPath, const QString& Reason) {
    // Trimmed first, so that a setting of only spaces counts as no address.
    const QString address = Address.trimmed();
    const QString reason = Reason.trimmed();
    return QStringLiteral("Failed to send ticket!\r") + (reason.isEmpty() ? QString() : reason + u'\r') +
           QStringLiteral("Please email us") +
           (address.isEmpty() ? QString() : QStringLiteral(" at ") + address) +
           QStringLiteral(" and add the following file as attachement\r") + ZipPath;
}
