// The main window's menus as the user meets them: every item reaches its command, and the
// commands without a recorder (the pasteurisation calculator) work from the menu.
#include "app/ui/Main.h"
#include "support/ModalAnswers.h"
#include "support/WindowTest.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMetaMethod>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

class MenusEndToEndTest : public WindowTest {};

// Whether something listens to the action's trigger. isSignalConnected is protected; naming it
// through a derived class gives a member pointer that may be applied to any object.
struct SignalProbe : QObject {
    static bool Triggers(const QAction* Item) {
        const auto connected = &SignalProbe::isSignalConnected;
        return (Item->*connected)(QMetaMethod::fromSignal(&QAction::triggered)) ||
               (Item->*connected)(QMetaMethod::fromSignal(&QAction::toggled));
    }
};

// The items that have no command of their own, each with the reason. Every other item of the
// window must reach a command.
const std::map<QString, const char*> ItemsWithoutCommand = {
    // The acceleration/tilt bin temperature-corrected data (BAD) are listed with the data kinds,
    // but their Data Trend and Table items carry no command.
    {QStringLiteral("ViewCurrentBAD"), "the BAD kind's Current item has no command"},
    {QStringLiteral("ViewPreviousBAD"), "the BAD kind's Previous item has no command"},
};

// Production mode adds its own items (the Production menu, the F9 log view, the F9/F8 keys).
class MenuAuditTest : public MenusEndToEndTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MenuAuditTest, EveryItemReachesItsCommandAndOnlyTheListedOnesDoNot) {
    QStringList arguments{QStringLiteral("pantrell")};
    if (GetParam())
        arguments << QStringLiteral("KIRVON");
    StartProgram({}, arguments);
    if (HasFatalFailure())
        return;
    // Every menu opened once, so that its rules have set what it offers.
    for (QMenu* m : Form().findChildren<QMenu*>())
        emit m->aboutToShow();

    // The window's items: those in its menus and its own actions (keys without a menu entry).
    std::set<QAction*> items;
    for (QMenu* m : Form().findChildren<QMenu*>())
        for (QAction* a : m->actions())
            items.insert(a);
    for (QAction* a : Form().findChildren<QAction*>())
        if (a->property("implemented").isValid())
            items.insert(a);

    std::set<QString> withoutCommand;
    for (QAction* a : items) {
        // Separators and submenu entries open, they do not run.
        if (a->isSeparator() || a->menu())
            continue;
        const QString name = a->objectName().isEmpty() ? a->text() : a->objectName();
        const QVariant implemented = a->property("implemented");
        const bool flaggedOff = implemented.isValid() && !implemented.toBool();
        if (!flaggedOff && SignalProbe::Triggers(a))
            continue;
        withoutCommand.insert(name);
        EXPECT_TRUE(ItemsWithoutCommand.count(name))
            << name.toStdString() << " (\"" << a->text().toStdString() << "\", "
            << (a->isEnabled() ? "enabled" : "disabled") << ") has no command";
        // An item with nothing behind it is never offered.
        EXPECT_FALSE(a->isEnabled()) << name.toStdString() << " is offered without a command";
    }
    // The list holds only items that exist and still lack a command.
    for (const auto& [name, reason] : ItemsWithoutCommand)
        EXPECT_TRUE(withoutCommand.count(name))
            << name.toStdString() << " is listed (" << reason << ") but has a command or does not exist";
}

INSTANTIATE_TEST_SUITE_P(MenusEndToEndTest, MenuAuditTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& Info) {
                             return Info.param ? std::string("ProductionMode") : std::string("UserMode");
                         });

TEST_F(MenusEndToEndTest, PuCalcFromTheHelpMenuComputesPasteurisationUnits) {
    StartProgram();
    if (HasFatalFailure())
        return;
    QAction* puCalc = Item({QStringLiteral("Help1")}, QStringLiteral("PUCalc1"));
    ASSERT_NE(puCalc, nullptr);
    EXPECT_EQ(puCalc->text(), "PU-Calc");
    ASSERT_TRUE(puCalc->isVisible()); // this edition's item
    ASSERT_TRUE(puCalc->isEnabled());

    // 15 minutes at 63 degC: PU = 15 * 1.393^3 = 15 * 2.703045457 = 40.5457, truncated 40.
    bool shown = false;
    AnswerModal(QStringLiteral("CalcForm"), [&shown](QWidget* form) {
        shown = true;
        EXPECT_EQ(form->windowTitle(), "Pasteurization Calculator");
        auto* pu = form->findChild<QSpinBox*>(QStringLiteral("PU"));
        auto* time = form->findChild<QSpinBox*>(QStringLiteral("Time"));
        auto* temp = form->findChild<QSpinBox*>(QStringLiteral("Temp"));
        auto* result = form->findChild<QRadioButton*>(QStringLiteral("Crg2"));
        ASSERT_TRUE(pu && time && temp && result);
        result->click();
        time->setValue(15);
        temp->setValue(63);
        form->findChild<QPushButton*>(QStringLiteral("CalcBtn"))->click();
        EXPECT_EQ(pu->value(), 40);
        // Under scripts/test.sh's real display: the calculator as the user sees it.
        const QString artifacts = qEnvironmentVariable("PANTRELL_ARTIFACTS");
        if (!artifacts.isEmpty() && QDir().mkpath(artifacts)) {
            EXPECT_TRUE(form->grab().save(artifacts + "/pu-calculator.png"));
        }
        form->findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
    });
    puCalc->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(presenter->CallCount(), 0u);

    // The calculator lives on: opened again it still shows the last result.
    bool again = false;
    AnswerModal(QStringLiteral("CalcForm"), [&again](QWidget* form) {
        again = true;
        EXPECT_EQ(form->findChild<QSpinBox*>(QStringLiteral("PU"))->value(), 40);
        form->findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
    });
    Item({QStringLiteral("Help1")}, QStringLiteral("PUCalc1"))->trigger();
    EXPECT_TRUE(again);
}

TEST_F(MenusEndToEndTest, MeasurementDataViewsCarryTheirCaptions) {
    StartProgram();
    if (HasFatalFailure())
        return;
    const QStringList path{QStringLiteral("View1"), QStringLiteral("MeasurementData1")};
    QAction* mit = Item(path, QStringLiteral("ViewMIT"));
    QAction* mdt = Item(path, QStringLiteral("ViewMDT"));
    ASSERT_TRUE(mit && mdt);
    EXPECT_EQ(mit->text(), "&Measurement Information (MIT)");
    EXPECT_EQ(mdt->text(), "&Download Definition (MDT)");
}

} // namespace
