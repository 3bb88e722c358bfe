/*
 * Lets the user choose the data file format with six groups of radio buttons. Execute turns the
 * shared settings into a TDatDefChoice, checks the matching buttons and shows the form modally;
 * only on OK does it read the buttons into a new choice and write that back to the settings. While
 * the form is open, two click handlers keep the field separator and the date and time columns
 * compatible.
 */
#include "app/ui/DATDef.h"

#include "app/DatDef.h"
#include "link/ui/ComDef.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// A group of two exclusive choices.
QGroupBox* pair(QWidget* parent, const QString& title, QRadioButton*& a, const QString& aName, const QString& aText,
                QRadioButton*& b, const QString& bName, const QString& bText) {
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    // The box as parent is what makes the two exclude each other: Qt's radio buttons are
    // auto-exclusive among siblings. With the form as parent, the buttons of all the pairs would
    // form one group.
    a = new QRadioButton(aText, box);
    a->setObjectName(aName);
    b = new QRadioButton(bText, box);
    b->setObjectName(bName);
    layout->addWidget(a);
    layout->addWidget(b);
    return box;
}

} // namespace

TDatDefForm::TDatDefForm(QWidget* parent) : TMasterForm(parent) {
    setObjectName(QStringLiteral("DatDefForm"));
    setWindowTitle(QStringLiteral("Data File Format"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pair(this, QStringLiteral("Date format"), dmyRbtn, QStringLiteral("dmyRbtn"), QStringLiteral("dd mm yy"),
                           mdyRbtn, QStringLiteral("mdyRbtn"), QStringLiteral("mm dd yy")));
    layout->addWidget(pair(this, QStringLiteral("Time separation"), TColonRbtn, QStringLiteral("TColonRbtn"),
                           QStringLiteral("Colon ( : ) "), TDotRbtn, QStringLiteral("TDotRbtn"), QStringLiteral("Dot ( . )")));
    layout->addWidget(pair(this, QStringLiteral("Field separation"), FtabRbtn, QStringLiteral("FtabRbtn"), QStringLiteral(" Tab"),
                           FSpaceRbtn, QStringLiteral("FSpaceRbtn"), QStringLiteral(" Space")));
    layout->addWidget(pair(this, QStringLiteral("Date and time column definition"), DTB1, QStringLiteral("DTB1"),
                           QStringLiteral("Joined date and time "), TDB2, QStringLiteral("TDB2"),
                           QStringLiteral("Separate date and time")));
    layout->addWidget(pair(this, QStringLiteral("Select decimal point:"), KRbtn, QStringLiteral("KRbtn"),
                           QStringLiteral("Comma ( , )"), Drbtn, QStringLiteral("Drbtn"), QStringLiteral("Dot ( . )")));
    auto* ds = new QGroupBox(QStringLiteral("Date separation"), this);
    ds->setObjectName(QStringLiteral("DSbox"));
    auto* dsLayout = new QVBoxLayout(ds);
    DSbox = new QButtonGroup(ds);
    const QString texts[3] = {QStringLiteral("Dot    (.)"), QStringLiteral("Slash (/)"), QStringLiteral("Dash (-)")};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(texts[i], ds);
        b->setObjectName(QStringLiteral("DSbox%1").arg(i));
        // The loop index becomes the button's id, which Execute uses both ways as DateSeparator,
        // so the order of texts must stay in step with those values.
        DSbox->addButton(b, i);
        dsLayout->addWidget(b);
    }
    layout->addWidget(ds);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { done(mrOk); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(mrCancel); });
    layout->addWidget(buttons);

    // Joined date and time needs the TAB between fields; a blank needs separate columns.
    connect(DTB1, &QRadioButton::clicked, this, [this] { FtabRbtn->setChecked(true); });
    // Only a click emits clicked; setChecked does not. So the two handlers cannot set each other
    // off, and loading the settings in Execute does not run them. With "Joined" and "Tab" checked,
    // a click on "Space" checks "Separate", which unchecks "Joined"; a click on "Tab" or
    // "Separate" changes nothing else.
    connect(FSpaceRbtn, &QRadioButton::clicked, this, [this] { TDB2->setChecked(true); });
}

bool TDatDefForm::Execute() {
    const TDatDefChoice c = DatDefChoiceFromSettings(DataFileFormatSettings());
    (c.MonthFirst ? mdyRbtn : dmyRbtn)->setChecked(true);
    (c.TimeDot ? TDotRbtn : TColonRbtn)->setChecked(true);
    (c.FieldSpace ? FSpaceRbtn : FtabRbtn)->setChecked(true);
    (c.SeparateDateTime ? TDB2 : DTB1)->setChecked(true);
    (c.DecimalDot ? Drbtn : KRbtn)->setChecked(true);
    // DateSeparator must be 0, 1 or 2 here, as button() returns null for an unknown id.
    DSbox->button(c.DateSeparator)->setChecked(true);
    // Leaving without OK keeps the settings as they were. The buttons may still show the abandoned
    // choice, but the next call sets each group again before showing the form.
    if (ShowModal() != mrOk)
        return false;
    TDatDefChoice back;
    back.MonthFirst = mdyRbtn->isChecked();
    back.TimeDot = TDotRbtn->isChecked();
    back.FieldSpace = FSpaceRbtn->isChecked();
    back.SeparateDateTime = TDB2->isChecked();
    back.DecimalDot = Drbtn->isChecked();
    // checkedId() is -1 when no button is checked; that becomes 0, the dot.
    back.DateSeparator = std::max(0, DSbox->checkedId());
    DataFileFormatSettings() = DatDefSettingsFromChoice(back);
    return true;
}

TDatDefForm& DatDefForm() { return KeptForm<TDatDefForm>(); }
