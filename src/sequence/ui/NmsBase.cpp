/*
 * Puts the widgets common to the sequence dialogs over a logic object and forwards each dialog
 * operation to it. The usual path is FromControls, the logic call, then ToControls, so the logic
 * works on what the user sees and its changes are shown. Operations that only load skip the first
 * copy, and those that only store skip the last. Both copy methods are virtual, so a descendant
 * that extends them has its own fields carried through the same operations.
 */
#include "sequence/ui/NmsBase.h"

#include "sequence/DefNMSTDPS.h"
#include "sequence/ui/DateTimeConfigFrame.h"
#include "sequence/ui/NmsControls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TNmsBaseForm::TNmsBaseForm(const QString& Name, std::unique_ptr<TNmsBase> Logic)
    : TMasterForm(nullptr), logic_(std::move(Logic)) {
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Set New Measurement Sequence"));
    auto* main = new QVBoxLayout(this);
    // This inner layout is added to the main one while still empty, which reserves the top of the
    // dialog: groups put into it later still appear above the rows built below.
    content_ = new QVBoxLayout;
    main->addLayout(content_);

    StartTimeBox = new QGroupBox(QStringLiteral("Set start time "), this);
    StartTimeBox->setObjectName(QStringLiteral("StartTimeBox"));
    StartTimeConfigFrame = new TDateTimeConfigFrame(QStringLiteral("StartTimeConfigFrame"), StartTimeBox);
    (new QVBoxLayout(StartTimeBox))->addWidget(StartTimeConfigFrame);
    ModeBox = new TRadioGroup(QStringLiteral("ModeBox"), QStringLiteral("Set Mode"),
                              {QStringLiteral("Single mode"), QStringLiteral("Multi mode")}, this);
    auto* startRow = new QHBoxLayout;
    startRow->addWidget(StartTimeBox);
    startRow->addWidget(ModeBox);
    main->addLayout(startRow);

    auto button = [this](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    TemplateBtn = button("TemplateBtn", "Use Template");
    DefaultBtn = button("DefaultBtn", "Use Default");
    PreviousBtn = button("PreviousBtn", "Previous");
    auto* sources = new QHBoxLayout;
    sources->addWidget(TemplateBtn);
    sources->addWidget(DefaultBtn);
    sources->addWidget(PreviousBtn);
    main->addLayout(sources);
    SaveAsTemplateChk = new QCheckBox(QStringLiteral("Save this NMS definition as a Template (file) "), this);
    SaveAsTemplateChk->setObjectName(QStringLiteral("SaveAsTemplateChk"));
    main->addWidget(SaveAsTemplateChk);
    CancelBtn2 = button("CancelBtn2", "Cancel");
    OKBtn2 = button("OKBtn2", "OK");
    OKBtn2->setDefault(true);
    auto* ok = new QHBoxLayout;
    ok->addStretch();
    ok->addWidget(OKBtn2);
    ok->addWidget(CancelBtn2);
    main->addLayout(ok);

    connect(TemplateBtn, &QPushButton::clicked, this, [this] { TemplateBtnClick(); });
    connect(DefaultBtn, &QPushButton::clicked, this, [this] { DefaultBtnClick(); });
    connect(PreviousBtn, &QPushButton::clicked, this, [this] { PreviousBtnClick(); });
    // OK goes through accept and so through the logic's check, while Cancel ends the dialog
    // directly with mrCancel.
    connect(OKBtn2, &QPushButton::clicked, this, &TNmsBaseForm::accept);
    connect(CancelBtn2, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TNmsBaseForm::~TNmsBaseForm() = default;

// The caption of the default button travels only in this direction, since the user cannot edit it;
// FromControls therefore has no line for it.
void TNmsBaseForm::ToControls() {
    const TNmsBase& l = logic();
    StartTimeConfigFrame->Show(l.StartTimeConfigFrame);
    ModeBox->SetItemIndex(l.ModeBox);
    SaveAsTemplateChk->setChecked(l.SaveAsTemplateChk);
    DefaultBtn->setText(l.DefaultBtnCaption);
}

void TNmsBaseForm::FromControls() {
    TNmsBase& l = logic();
    l.StartTimeConfigFrame = StartTimeConfigFrame->Read();
    l.ModeBox = ModeBox->ItemIndex();
    l.SaveAsTemplateChk = SaveAsTemplateChk->isChecked();
}

void TNmsBaseForm::SaveControls() {
    // The copy comes first so that the logic saves the entries now on screen, not those of the
    // last operation. Nothing is copied back.
    FromControls();
    logic().SaveControls();
}

void TNmsBaseForm::RestoreControls() {
    // Fields that the logic does not restore keep the user's current entry; without this copy,
    // ToControls would put older logic values over them.
    FromControls();
    logic().RestoreControls();
    ToControls();
}

// The entries on screen are not read first, so ToControls replaces them with whatever the logic
// holds after loading.
void TNmsBaseForm::LoadFromNms() {
    logic().LoadFromNms();
    ToControls();
}

// StartDateTime is passed on by reference, so the logic can change the caller's variable. The
// widgets are not refreshed afterwards.
void TNmsBaseForm::StoreToNms(uint8_t Value, TDateTime& StartDateTime) {
    FromControls();
    logic().StoreToNms(Value, StartDateTime);
}

void TNmsBaseForm::LoadTemplate(bool FromTemplate) {
    FromControls();
    logic().LoadTemplate(FromTemplate);
    ToControls();
}

bool TNmsBaseForm::ValidateOk() {
    FromControls();
    const bool ok = logic().ValidateOk();
    // The refresh also runs when the check fails, so any value the logic changed while checking is
    // visible in the open dialog.
    ToControls();
    return ok;
}

bool TNmsBaseForm::OkBtnClick() {
    FromControls();
    const bool ok = logic().OkBtnClick();
    ToControls();
    return ok;
}

void TNmsBaseForm::CancelEdit() {
    logic().CancelEdit();
}

bool TNmsBaseForm::ShowModalOk() {
    return ShowModal() == mrOk;
}

void TNmsBaseForm::DefaultBtnClick() {
    FromControls();
    logic().DefaultBtnClick();
    ToControls();
}

// Changes the logic directly and then redraws every control from it. Entries typed since the last
// FromControls are not read, so they give way to the logic's values.
void TNmsBaseForm::SetFrameStartDateTime(TDateTime Value) {
    logic().StartTimeConfigFrame.SetStartDateTime(Value);
    ToControls();
}

bool TNmsBaseForm::SaveAsTemplateChecked() const {
    // Reads the box itself, so the answer is current even when FromControls has not run since the
    // last click.
    return SaveAsTemplateChk->isChecked();
}

bool TNmsBaseForm::Run(uint8_t Value, bool Unattended, TDateTime StartDateTime) {
    // The protocol is a static function of the logic class, which receives this dialog as its
    // first argument.
    return TNmsBase::Run(*this, Value, Unattended, StartDateTime);
}

void TNmsBaseForm::TemplateBtnClick() {
    FromControls();
    logic().TemplateBtnClick();
    ToControls();
}

void TNmsBaseForm::PreviousBtnClick() {
    FromControls();
    logic().PreviousBtnClick();
    ToControls();
}

void TNmsBaseForm::accept() {
    if (OkBtnClick())
        TMasterForm::accept();
}

void ShowOptionBox(QCheckBox* Box, const TOptionBox& Value) {
    Box->setVisible(Value.Visible);
    Box->setEnabled(Value.Enabled);
    Box->setChecked(Value.Checked);
    // An empty caption leaves the text that the box already has.
    if (!Value.Caption.isEmpty())
        Box->setText(Value.Caption);
}

void ReadOptionBox(const QCheckBox* Box, TOptionBox& Value) {
    // The check mark is the one part a user can change, so Visible, Enabled and Caption keep the
    // values the logic gave them.
    Value.Checked = Box->isChecked();
}
