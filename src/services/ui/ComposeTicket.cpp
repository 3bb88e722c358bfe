/*
 * Builds the ticket dialog and turns what the user enters into a TTicket. Execute drives it:
 * ResetFields prepares the form, the modal loop runs, and the OK handler lets the dialog close as
 * accepted only once ValidateFields agrees. Execute then saves name and email for the next time
 * and copies the fields into the ticket. Attached files live as list items, with the shown text in
 * the item and the full path under PathRole, so removing an item removes both.
 */
#include "services/ui/ComposeTicket.h"

#include "core/VornMessage.h"
#include "platform/AppPaths.h"
#include "platform/FileAccess.h"
#include "platform/Registry.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Data slot for an item's absolute path. addTo writes it and Execute reads it, while the visible
// text serves for display and for finding duplicates.
constexpr int PathRole = Qt::UserRole + 1;

// A click within 12 pixels of the list's left edge removes the item (its close button).
class RemovableList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void mousePressEvent(QMouseEvent* Event) override {
        if (Event->position().x() <= 12) {
            if (QListWidgetItem* item = itemAt(Event->position().toPoint())) {
                // Deleting a QListWidgetItem also takes it out of its list. The base handler is
                // skipped, so the same press does not go on to select the item that moves up into
                // its place. The mouse button is not tested, so each of them removes.
                delete item;
                return;
            }
        }
        QListWidget::mousePressEvent(Event);
    }
};

} // namespace

TComposeTicketForm::TComposeTicketForm(Registry& Settings, QWidget* Parent) : QDialog(Parent), settings_(Settings) {
    setObjectName(QStringLiteral("ComposeTicketForm"));
    setWindowTitle(QStringLiteral("Submit Ticket"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    NameTxt = new QLineEdit(this);
    NameTxt->setObjectName(QStringLiteral("NameTxt"));
    EmailTxt = new QLineEdit(this);
    EmailTxt->setObjectName(QStringLiteral("EmailTxt"));
    CategoryCbo = new QComboBox(this);
    CategoryCbo->setObjectName(QStringLiteral("CategoryCbo"));
    CategoryCbo->addItems(TicketCategories);
    top->addRow(QStringLiteral("Name"), NameTxt);
    top->addRow(QStringLiteral("Email"), EmailTxt);
    top->addRow(QStringLiteral("Category"), CategoryCbo);
    layout->addLayout(top);
    auto* recorder = new QGroupBox(QStringLiteral("Include Recorder Data"), this);
    recorder->setObjectName(QStringLiteral("RecorderDataRdo"));
    auto* r = new QVBoxLayout(recorder);
    RecorderDataRdo = new QButtonGroup(this);
    RecorderNone = new QRadioButton(QStringLiteral("None"), recorder);
    RecorderCurrent = new QRadioButton(QStringLiteral("Current Recorder Sequence"), recorder);
    RecorderAll = new QRadioButton(QStringLiteral("All Recorder Sequences"), recorder);
    // The ids follow the order None 0, Current 1, All 2. ResetFields looks buttons up by these ids
    // and GetRecorderDataChoice returns them, so a new or moved button changes the value stored in
    // the ticket.
    int id = 0;
    for (QRadioButton* b : {RecorderNone, RecorderCurrent, RecorderAll}) {
        RecorderDataRdo->addButton(b, id++);
        r->addWidget(b);
    }
    layout->addWidget(recorder);

    Pages = new QTabWidget(this);
    // Made without a parent, as addTab hands the page over to the tab widget, which then owns it
    // with everything in it. The other two pages work the same way.
    auto* message = new QWidget;
    auto* m = new QFormLayout(message);
    MessageSubjectTxt = new QLineEdit(message);
    MessageSubjectTxt->setObjectName(QStringLiteral("MessageSubjectTxt"));
    MessageDescriptionTxt = new QPlainTextEdit(message);
    MessageDescriptionTxt->setObjectName(QStringLiteral("MessageDescriptionTxt"));
    m->addRow(QStringLiteral("Subject"), MessageSubjectTxt);
    m->addRow(MessageDescriptionTxt);
    Pages->addTab(message, QStringLiteral("Message"));

    auto* images = new QWidget;
    auto* i = new QVBoxLayout(images);
    AddImagesBtn = new QPushButton(QStringLiteral("Add Images"), images);
    AddImagesBtn->setObjectName(QStringLiteral("AddImagesBtn"));
    ImagesFileLst = new RemovableList(images);
    ImagesFileLst->setObjectName(QStringLiteral("ImagesFileLst"));
    i->addWidget(AddImagesBtn);
    i->addWidget(ImagesFileLst);
    Pages->addTab(images, QStringLiteral("Images (screenshots)"));

    auto* other = new QWidget;
    auto* o = new QVBoxLayout(other);
    AddFilesBtn = new QPushButton(QStringLiteral("Add Files"), other);
    AddFilesBtn->setObjectName(QStringLiteral("AddFilesBtn"));
    OtherFilesLst = new RemovableList(other);
    OtherFilesLst->setObjectName(QStringLiteral("OtherFilesLst"));
    o->addWidget(AddFilesBtn);
    o->addWidget(OtherFilesLst);
    auto* data = new QGroupBox(QStringLiteral("Other Data"), other);
    auto* d = new QVBoxLayout(data);
    LogChk = new QCheckBox(QStringLiteral("Application Log Files"), data);
    ScreenshotChk = new QCheckBox(QStringLiteral("Application Screenshot"), data);
    SystemInfoChk = new QCheckBox(QStringLiteral("System Information"), data);
    IniChk = new QCheckBox(QStringLiteral("INI Files"), data);
    // The boxes are ticked once, here. ResetFields leaves them alone, so a form that is shown
    // again keeps the user's last choice.
    for (QCheckBox* c : {LogChk, ScreenshotChk, SystemInfoChk, IniChk}) {
        c->setChecked(true);
        d->addWidget(c);
    }
    o->addWidget(data);
    Pages->addTab(other, QStringLiteral("Other Files"));
    layout->addWidget(Pages);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    // On a failed check the dialog stays open with the empty fields coloured. This is the one
    // place that validates before accepting, and Execute relies on it: another path to accept()
    // would have to call ValidateFields itself.
    connect(OkBtn, &QPushButton::clicked, this, [this] {
        if (!ValidateFields()) {
            VornMessageBox(TicketFieldsMessage, QString(), MB_OK | MB_ICONWARNING);
            return;
        }
        accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The button handlers call this member at the time of the click, so a function assigned later
    // takes effect for both. A cancelled file dialog returns an empty list, and adding that
    // changes nothing.
    ChooseFiles = [this](bool Pictures) {
        return Pictures ? QFileDialog::getOpenFileNames(this, QString(), AppPaths::filePath(QStringLiteral("Screenshots")),
                                                        QStringLiteral("Pictures (*.jpg *.jpeg *.png *.bmp *.gif)"))
                        : QFileDialog::getOpenFileNames(this, QString(), AppPaths::root(), QStringLiteral("All Files (*)"));
    };
    connect(AddImagesBtn, &QPushButton::clicked, this, [this] { AddImages(ChooseFiles(true)); });
    connect(AddFilesBtn, &QPushButton::clicked, this, [this] { AddFiles(ChooseFiles(false)); });
    // The pictures' dialog starts there; a folder that cannot be made leaves it where it starts.
    QString ignored;
    MakeFolder(AppPaths::filePath(QStringLiteral("Screenshots")), ignored);
}

// An empty style sheet takes the red away and gives the field its normal look back.
void TComposeTicketForm::colour(QLineEdit* Edit, bool Empty) {
    Edit->setStyleSheet(Empty ? QStringLiteral("background-color: #ff0000") : QString());
}

// Clears what belongs to a single ticket and reloads name and email from the settings, where the
// last accepted dialog left them. Bits 1, 2 and 4 of the mask enable None, Current and All: mask 3
// leaves All disabled.
void TComposeTicketForm::ResetFields(uint8_t RecorderDataMask) {
    colour(NameTxt, false);
    colour(EmailTxt, false);
    colour(MessageSubjectTxt, false);
    NameTxt->setText(settings_.ReadString(QStringLiteral("Support"), QStringLiteral("Name"), QString()));
    EmailTxt->setText(settings_.ReadString(QStringLiteral("Support"), QStringLiteral("Email"), QString()));
    CategoryCbo->setCurrentIndex(0);
    RecorderNone->setEnabled(RecorderDataMask & 1);
    RecorderCurrent->setEnabled(RecorderDataMask & 2);
    RecorderAll->setEnabled(RecorderDataMask & 4);
    // The preselected id must be 0, 1 or 2, since button() returns null for an unknown id. The
    // group is exclusive, so checking one button clears the one chosen last time.
    RecorderDataRdo->button(TicketPreselectedRecorderData(RecorderDataMask))->setChecked(true);
    MessageSubjectTxt->clear();
    MessageDescriptionTxt->clear();
    ImagesFileLst->clear();
    OtherFilesLst->clear();
}

// All three fields are coloured on each call, so one filled in since the last attempt loses its
// red while those still empty keep it.
bool TComposeTicketForm::ValidateFields() {
    const TTicketFieldCheck c = ValidateTicketFields(NameTxt->text(), EmailTxt->text(), MessageSubjectTxt->text());
    colour(NameTxt, c.NameEmpty);
    colour(EmailTxt, c.EmailEmpty);
    colour(MessageSubjectTxt, c.SubjectEmpty);
    return c.Ok();
}

// The number is worked out from the position in the box, which the constructor fills in the order
// of TicketCategories; sorting the box would change the result.
QString TComposeTicketForm::GetCategoryNumber() const {
    return TicketCategoryNumber(CategoryCbo->currentIndex(), CategoryCbo->count());
}

uint8_t TComposeTicketForm::GetRecorderDataChoice() const {
    const int id = RecorderDataRdo->checkedId();
    // checkedId is -1 when no button is checked, and that counts as 0, None. Without the test the
    // cast would turn it into 255.
    return static_cast<uint8_t>(id < 0 ? 0 : id);
}

void TComposeTicketForm::addTo(QListWidget* List, const QStringList& Paths) {
    for (const QString& path : Paths) {
        const QString text = TicketFileListText(path);
        // Duplicates are recognised by the shown text and not by the path, so two paths with the
        // same text count as one file and the first stays. As items enter the list at once, this
        // also catches a repeat within the same Paths.
        if (!List->findItems(text, Qt::MatchExactly).isEmpty())
            continue;
        // Passing the list to the constructor appends the item and makes the list its owner.
        auto* item = new QListWidgetItem(text, List);
        // Stored as an absolute path, so that a later change of the working directory does not
        // alter which file is meant.
        item->setData(PathRole, QFileInfo(path).absoluteFilePath());
    }
}

void TComposeTicketForm::AddImages(const QStringList& Paths) { addTo(ImagesFileLst, Paths); }
void TComposeTicketForm::AddFiles(const QStringList& Paths) { addTo(OtherFilesLst, Paths); }

// Returns false on cancel, with Ticket and the stored name and email left as they were. After OK
// all fields handled here are overwritten, and both file lists are emptied first, so a ticket
// object can be used again.
bool TComposeTicketForm::Execute(TTicket& Ticket, uint8_t RecorderDataMask) {
    ResetFields(RecorderDataMask);
    // A form shown again would otherwise open on the page where it was left.
    Pages->setCurrentIndex(0);
    NameTxt->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    settings_.WriteString(QStringLiteral("Support"), QStringLiteral("Name"), NameTxt->text());
    settings_.WriteString(QStringLiteral("Support"), QStringLiteral("Email"), EmailTxt->text());
    Ticket.Name = NameTxt->text();
    Ticket.Email = EmailTxt->text();
    Ticket.Category = GetCategoryNumber();
    Ticket.Subject = MessageSubjectTxt->text();
    Ticket.IncludeLog = LogChk->isChecked();
    Ticket.IncludeScreenshot = ScreenshotChk->isChecked();
    Ticket.IncludeSystemInfo = SystemInfoChk->isChecked();
    Ticket.IncludeIni = IniChk->isChecked();
    Ticket.RecorderData = GetRecorderDataChoice();
    Ticket.Images.clear();
    Ticket.OtherFiles.clear();
    QStringList lines;
    // Images go first, then the other files. The paths are sorted into the ticket's two lists,
    // while the shown texts run together in one list for the message body.
    for (QListWidget* list : {ImagesFileLst, OtherFilesLst})
        for (int i = 0; i < list->count(); ++i) {
            (list == ImagesFileLst ? Ticket.Images : Ticket.OtherFiles) << list->item(i)->data(PathRole).toString();
            lines << list->item(i)->text();
        }
    // The message keeps the line breaks the user typed, as a memo gives them.
    QString text = MessageDescriptionTxt->toPlainText();
    // toPlainText separates lines with a bare "\n", so no "\r" gets doubled: "a\nb" becomes
    // "a\r\nb".
    text.replace(u'\n', QStringLiteral("\r\n"));
    Ticket.Message = TicketMessageBody(CategoryCbo->currentText(), text, lines);
    return true;
}
