/*
 * Lets the user pick a template while working on a private copy of the template list.
 * SelectTemplate loads the copy into list_, fills the combos and runs the dialog; description
 * edits and deletions change list_ and redraw from it. Only after OK is the list written back and
 * the chosen name published. Row i of all four combos stands for list_.Entries[i], and select
 * keeps them and list_.Selected on the same row.
 */
#include "sequence/ui/Template.h"

#include "core/VornMessage.h"
#include "sequence/NmsDefinition.h"
#include "sequence/ui/SequenceDialogs.h"
#include "sequence/ui/Tpla.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

TTemplateForm::TTemplateForm() : TMasterForm(nullptr) {
    setObjectName(QStringLiteral("TemplateForm"));
    setWindowTitle(QStringLiteral("Select Template"));
    auto* main = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Template list"), this);
    auto* grid = new QGridLayout(group);
    auto combo = [group](const char* name, bool editable) {
        auto* c = new QComboBox(group);
        c->setObjectName(QString::fromLatin1(name));
        c->setEnabled(editable);
        return c;
    };
    TemplateName = combo("TemplateName", true);
    TemplateLys = combo("TemplateLys", true);
    // The last two combos are disabled: they show details of the chosen row and cannot be used to
    // choose one.
    IT = combo("IT", false);
    PRT = combo("PRT", false);
    const char* labels[]{"Template name", "Description", "Interval Type", "Primary Recorder Type"};
    // The order must match labels, because the loop pairs the two arrays by index.
    QComboBox* const combos[]{TemplateName, TemplateLys, IT, PRT};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(QString::fromLatin1(labels[i]), group), i, 0);
        grid->addWidget(combos[i], i, 1);
    }
    main->addWidget(group);
    auto button = [this](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    EditDescBtn = button("EditDescBtn", "Edit description");
    DeleteBtn = button("DeleteBtn", "Delete template");
    OkBtn = button("OkBtn", "OK");
    OkBtn->setDefault(true);
    CancelBtn = button("CancelBtn", "Cancel");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {EditDescBtn, DeleteBtn, OkBtn, CancelBtn})
        buttons->addWidget(b);
    main->addLayout(buttons);

    // Name and description are equal ways to choose: a change in either one moves the whole row
    // through select.
    connect(TemplateName, &QComboBox::currentIndexChanged, this, [this](int i) { select(i); });
    connect(TemplateLys, &QComboBox::currentIndexChanged, this, [this](int i) { select(i); });
    connect(EditDescBtn, &QPushButton::clicked, this, [this] { EditTemplateDescription(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteTemplate(); });
    connect(OkBtn, &QPushButton::clicked, this, &TTemplateForm::accept);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TTemplateForm::showList() {
    QComboBox* const combos[]{TemplateName, TemplateLys, IT, PRT};
    for (QComboBox* c : combos) {
        const QSignalBlocker block(c);
        c->clear();
    }
    for (const TTemplateEntry& e : list_.Entries) {
        // The first item added to an empty combo becomes current and would signal index 0.
        // Unblocked, that would run select(0) and overwrite list_.Selected before the last line of
        // this method uses it. The other two combos have no handler connected, so they need no
        // blocker here.
        const QSignalBlocker b1(TemplateName), b2(TemplateLys);
        TemplateName->addItem(e.Name);
        TemplateLys->addItem(e.Desc);
        IT->addItem(e.IT);
        PRT->addItem(e.PRT);
    }
    // With an empty list the range check in select returns at once, and the combos stay empty.
    select(list_.Selected);
}

void TTemplateForm::select(int Index) {
    // Qt reports index -1 when a combo has no current item, so such a value must not reach
    // list_.Selected.
    if (Index < 0 || Index >= static_cast<int>(list_.Entries.size()))
        return;
    list_.Selected = Index;
    for (QComboBox* c : {TemplateName, TemplateLys, IT, PRT}) {
        // Without the blocker, moving the name or description combo would call select again from
        // inside this loop.
        const QSignalBlocker block(c);
        c->setCurrentIndex(Index);
    }
}

bool TTemplateForm::SelectTemplate() {
    for (QWidget* w : {static_cast<QWidget*>(TemplateName), static_cast<QWidget*>(TemplateLys),
                       static_cast<QWidget*>(EditDescBtn), static_cast<QWidget*>(DeleteBtn)})
        w->setEnabled(true);
    // Loading afresh drops the deletions and edits of an earlier session that was cancelled, since
    // this dialog object is kept between calls.
    list_ = LoadTemplateList();
    showList();
    if (NmsDefinition().NmsTemplateCount == 0) {
        VornMessageBox(QStringLiteral("There are no templates listed"), QString(), MB_OK | MB_ICONWARNING);
        return false;
    }
    if (ShowModal() != mrOk)
        return false;
    // accept lets the dialog close only with Selected inside the list, so the cast never sees a
    // negative index and the lookup of the name below stays in range.
    NmsDefinition().NmsTemplateIndex = static_cast<uint16_t>(list_.Selected);
    NmsDefinition().NmsTemplateCount = static_cast<uint16_t>(list_.Entries.size());
    QString error;
    if (!WriteTemplateList(false, &list_, &error))
        VornMessageBox(error, QStringLiteral("Select Template"), MB_OK | MB_ICONERROR);
    NmsDefinition().NmsTemplateName = list_.Entries[static_cast<std::size_t>(list_.Selected)].Name;
    return true;
}

void TTemplateForm::accept() {
    const int i = list_.Selected;
    // When there is no valid selection, for example after the last entry was deleted, OK does
    // nothing and the dialog stays open.
    if (i < 0 || i >= static_cast<int>(list_.Entries.size()))
        return;
    const QString name = list_.Entries[static_cast<std::size_t>(i)].Name;
    // A name with a folder part would read or create a file outside the sequence folder.
    if (!IsPlainTemplateName(name)) {
        VornMessageBox(QStringLiteral("Invalid template name: ") + name, QStringLiteral("Select Template"),
                       MB_OK | MB_ICONERROR);
        return;
    }
    TMasterForm::accept();
}

bool TTemplateForm::EditTemplateDescription() {
    const int i = list_.Selected;
    if (i < 0 || i >= static_cast<int>(list_.Entries.size()))
        return false;
    // The editor works on a copy of the description, so cancelling it leaves the entry as it was.
    QString text = list_.Entries[static_cast<std::size_t>(i)].Desc;
    if (!SequenceDialog<TTplaForm>().EditDescription(text))
        return false;
    // The new text reaches list_ only; the file changes when SelectTemplate writes the list after
    // OK.
    list_.SetSelectedDescription(text);
    showList();
    return true;
}

void TTemplateForm::DeleteTemplate() {
    list_.DeleteSelected();
    // The rows after the deleted one have moved, so all combos are rebuilt to match list_ and its
    // current Selected.
    showList();
}
