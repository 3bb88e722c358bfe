/*
 * Shows three settings pages and writes back those the user touched. ShowModal loads the current
 * page, clears the change marks and runs the dialog; the other pages are loaded by showPage when
 * the user switches to them. Signals from the controls set a mark per page in changed_, while
 * loading_ keeps the loading itself from counting as a change. After OK, each marked page is
 * handed to its own apply function.
 */
#include "services/ui/SettingsGUI.h"

#include "conversion/ConversionSettings.h"
#include "platform/AppError.h"
#include "platform/Registry.h"
#include "services/UpdateCheck.h"
#include "services/UpdateSettings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

TSettingsGUI::TSettingsGUI(Registry& Settings, QWidget* Parent) : QDialog(Parent), settings_(Settings) {
    setObjectName(QStringLiteral("SettingsGUI"));
    setWindowTitle(QStringLiteral("Settings"));
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);

    UpdateSht = new QWidget;
    UpdateSht->setObjectName(QStringLiteral("UpdateSht"));
    auto* u = new QVBoxLayout(UpdateSht);
    UpdateLastLbl = new QLabel(UpdateSht);
    UpdateLastLbl->setObjectName(QStringLiteral("UpdateLastLbl"));
    u->addWidget(UpdateLastLbl);
    auto* group = new QGroupBox(QStringLiteral("Check for updates"), UpdateSht);
    auto* g = new QVBoxLayout(group);
    UpdateManuallyRdo = new QRadioButton(QStringLiteral("Manually"), group);
    UpdateManuallyRdo->setObjectName(QStringLiteral("UpdateManuallyRdo"));
    g->addWidget(UpdateManuallyRdo);
    auto* every = new QHBoxLayout;
    UpdateEveryXRdo = new QRadioButton(QStringLiteral("Every"), group);
    UpdateEveryXRdo->setObjectName(QStringLiteral("UpdateEveryXRdo"));
    UpdateEveryXSpn = new QSpinBox(group);
    UpdateEveryXSpn->setObjectName(QStringLiteral("UpdateEveryXSpn"));
    // Qt clamps what is set to this range, so a stored 120 days is shown as 90.
    UpdateEveryXSpn->setRange(1, 90);
    UpdateEveryXSpn->setValue(30);
    every->addWidget(UpdateEveryXRdo);
    every->addWidget(UpdateEveryXSpn);
    every->addWidget(new QLabel(QStringLiteral("days"), group));
    every->addStretch();
    g->addLayout(every);
    // Has no caption yet: showUpdatePage builds it from the program's path.
    UpdateAlwaysRdo = new QRadioButton(group);
    UpdateAlwaysRdo->setObjectName(QStringLiteral("UpdateAlwaysRdo"));
    UpdateAlwaysRdo->setChecked(true);
    g->addWidget(UpdateAlwaysRdo);
    u->addWidget(group);
    u->addStretch();
    PageControl1->addTab(UpdateSht, QStringLiteral("Update"));

    Startup = new QWidget;
    Startup->setObjectName(QStringLiteral("Startup"));
    auto* s = new QVBoxLayout(Startup);
    Startup_RunSimpleWizard = new QCheckBox(QStringLiteral("Launch connection wizard"), Startup);
    Startup_RunSimpleWizard->setObjectName(QStringLiteral("Startup_RunSimpleWizard"));
    // The third state is needed to show a stored value that is neither 0 nor 1.
    Startup_RunSimpleWizard->setTristate(true);
    s->addWidget(Startup_RunSimpleWizard);
    s->addStretch();
    PageControl1->addTab(Startup, QStringLiteral("Startup"));

    ConversionSht = new QWidget;
    ConversionSht->setObjectName(QStringLiteral("ConversionSht"));
    auto* c = new QVBoxLayout(ConversionSht);
    ZeroPressureChk = new QCheckBox(QStringLiteral("Set pressure to zero if negative"), ConversionSht);
    ZeroPressureChk->setObjectName(QStringLiteral("ZeroPressureChk"));
    c->addWidget(ZeroPressureChk);
    c->addStretch();
    PageControl1->addTab(ConversionSht, QStringLiteral("Conversion"));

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
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // The page numbers 0 to 2 are fixed in showPage, in the change marks and in ShowModal, so a
    // page added or removed here must be matched there.
    if (PageControl1->count() != 3)
        throw AppError(SettingsPagesError);

    // Makes a slot that marks the given page as changed. The page number is captured by value,
    // since the slot runs long after mark has gone.
    auto mark = [this](int Page) {
        return [this, Page] {
            if (!loading_)
                changed_[static_cast<std::size_t>(Page)] = true;
        };
    };
    for (QRadioButton* r : {UpdateManuallyRdo, UpdateEveryXRdo, UpdateAlwaysRdo})
        connect(r, &QRadioButton::clicked, this, mark(0));
    connect(UpdateEveryXSpn, &QSpinBox::valueChanged, this, mark(0));
    // Qt steps a tristate box from unchecked to partial to checked and back to unchecked. A click
    // on an unchecked box therefore arrives here as partial and is moved on to checked, while a
    // click on a checked box arrives as unchecked and stays so. Setting the state in code does not
    // emit clicked, so the handler does not call itself.
    connect(Startup_RunSimpleWizard, &QCheckBox::clicked, this, [this] {
        // A click moves between checked and unchecked only.
        if (Startup_RunSimpleWizard->checkState() == Qt::PartiallyChecked)
            Startup_RunSimpleWizard->setCheckState(Qt::Checked);
        if (!loading_)
            changed_[1] = true;
    });
    connect(ZeroPressureChk, &QCheckBox::clicked, this, mark(2));
    // A page's show handler runs when the user switches to it.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int Page) { showPage(Page); });
}

void TSettingsGUI::showPage(int Page) {
    // Setting the spin box emits valueChanged even when code does it, and would mark the update
    // page as edited. The other controls report clicked, which comes from the user only.
    loading_ = true;
    if (Page == 0)
        showUpdatePage();
    else if (Page == 1)
        showStartupPage();
    else if (Page == 2)
        showConversionPage();
    loading_ = false;
}

// Check is 0 for manual, 1 for every so many days, and any other value selects the always button.
// ShowModal maps the buttons back the same way, with 2 for always.
void TSettingsGUI::showUpdatePage() {
    const TUpdatePage p = ReadUpdatePage(settings_);
    UpdateAlwaysRdo->setText(UpdateAlwaysText(QCoreApplication::applicationFilePath()));
    UpdateLastLbl->setText(UpdateLastText(p.Last, TodayDayNumber()));
    (p.Check == 0 ? UpdateManuallyRdo : p.Check == 1 ? UpdateEveryXRdo : UpdateAlwaysRdo)->setChecked(true);
    UpdateEveryXSpn->setValue(p.Days);
}

void TSettingsGUI::showStartupPage() {
    const int state = ReadStartupPage(settings_);
    Startup_RunSimpleWizard->setCheckState(state == 0 ? Qt::Unchecked : state == 1 ? Qt::Checked : Qt::PartiallyChecked);
}

// The value comes from the conversion settings in force, not from settings_ as on the other two
// pages.
void TSettingsGUI::showConversionPage() {
    ZeroPressureChk->setChecked(ConversionSettings().ZeroNegativePressure);
}

int TSettingsGUI::ShowModal() {
    // Done before currentIndex is read, because hiding the current tab makes Qt select another
    // one. A hidden tab keeps its index, so the page numbers stay valid.
    PageControl1->setTabVisible(2, ConversionPageVisible());
    // Called directly, since currentChanged is not emitted for a page that is already current.
    showPage(PageControl1->currentIndex());
    // Forgets the marks of an earlier run, so that the dialog can be shown again.
    changed_ = {};
    const int result = exec();
    if (result != QDialog::Accepted)
        return result;
    // A page that was never shown still holds the constructor's defaults, such as 30 days. Its
    // mark is unset, which keeps those defaults from overwriting the stored settings.
    if (changed_[0]) {
        TUpdatePage p;
        p.Check = UpdateManuallyRdo->isChecked() ? 0 : UpdateEveryXRdo->isChecked() ? 1 : 2;
        p.Days = UpdateEveryXSpn->value();
        ApplyUpdateSettings(settings_, p);
    }
    if (changed_[1]) {
        const Qt::CheckState st = Startup_RunSimpleWizard->checkState();
        // Reverses showStartupPage, with -1 for the partial state.
        ApplyStartupSettings(settings_, st == Qt::Unchecked ? 0 : st == Qt::Checked ? 1 : -1);
    }
    if (changed_[2])
        ApplyConversionSettings(ZeroPressureChk->isChecked());
    return result;
}
