// The pasteurisation calculator: results worked by hand from PU = t * 1.393^(T - 60), and the
// dialog offscreen.
#include "conversion/PuCalculator.h"
#include "conversion/ui/CalcForm.h"
#include "support/RecordingPresenter.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringList>

#include <stdexcept>

namespace {

TEST(PuCalculator, ResultsTruncatedAndHeldInRange) {
    struct Case {
        const char* name;
        TPuResult which;
        int32_t minutes, temperature, pu;
        int32_t field;
        bool outside;
    };
    const Case cases[] = {
        // 10 * 1.393^0 = 10.
        {"PU at 60 degC", TPuResult::Pu, 10, 60, 0, 10, false},
        // 10 * 1.393^2 = 10 * 1.940449 = 19.40 -> 19.
        {"PU at 62 degC", TPuResult::Pu, 10, 62, 0, 19, false},
        // log10(20 / 10) / log10(1.393) + 60 = 0.30103 / 0.14395 + 60 = 62.09 -> 62.
        {"temperature for 20 PU in 10 min", TPuResult::Temperature, 10, 0, 20, 62, false},
        // 1.393^10 = 14.1778 * 1.940449 = 27.511; 100 / 27.511 = 3.63 -> 3.
        {"time for 100 PU at 70 degC", TPuResult::Time, 0, 70, 100, 3, false},
        // 1.393^15 = 27.511 * 3.76534 * 1.393 = 144.3; 1 / 144.3 = 0.0069 min: held at 1.
        {"time below the range", TPuResult::Time, 0, 75, 1, 1, true},
        // 99999 * 1.393^39: far above 99999.
        {"PU above the range", TPuResult::Pu, 99999, 99, 0, 99999, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TPuCalculation r = CalculatePu(c.which, c.minutes, c.temperature, c.pu);
        EXPECT_EQ(r.Field, c.field);
        EXPECT_EQ(r.Outside, c.outside);
    }
    EXPECT_EQ(PuOutsideText(0.00693), "Result outside 1 - 99999: 0.00693");
}

template <typename T> T& child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    if (!c)
        throw std::runtime_error(name);
    return *c;
}

TEST(PuCalculator, DialogComputesTheSelectedFieldAndMarksIt) {
    auto presenter = RecordingPresenter::Install();
    TCalcForm form;
    EXPECT_EQ(form.windowTitle(), "Pasteurization Calculator");
    auto& time = child<QSpinBox>(form, "Time");
    auto& temp = child<QSpinBox>(form, "Temp");
    auto& pu = child<QSpinBox>(form, "PU");
    EXPECT_EQ(time.value(), 50);
    EXPECT_EQ(temp.value(), 60);
    EXPECT_EQ(pu.value(), 17);

    // CrgClick: result read-only in red (255 = pure red), the inputs editable.
    child<QRadioButton>(form, "Crg1").click();
    EXPECT_TRUE(temp.isReadOnly());
    EXPECT_EQ(temp.palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_FALSE(time.isReadOnly());
    EXPECT_FALSE(pu.isReadOnly());
    EXPECT_NE(time.palette().color(QPalette::Text), QColor(255, 0, 0));

    time.setValue(10);
    pu.setValue(20);
    child<QPushButton>(form, "CalcBtn").click();
    EXPECT_EQ(temp.value(), 62);
    EXPECT_EQ(presenter->CallCount(), 0u);

    child<QRadioButton>(form, "Crg0").click();
    EXPECT_TRUE(time.isReadOnly());
    EXPECT_FALSE(temp.isReadOnly());
    temp.setValue(75);
    pu.setValue(1);
    child<QPushButton>(form, "CalcBtn").click();
    EXPECT_EQ(time.value(), 1);
    ASSERT_EQ(presenter->CallCount(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Caption, "Pasteurization Calculator");
    EXPECT_TRUE(presenter->Calls()[0].Text.startsWith("Result outside 1 - 99999: 0.0069"));
    ResetMessagePresenter();
}

// The result field never shows a value that is not the result of the values shown: nothing
// until Calc (not a default of 17 PU beside 50 min at 60 degC, which give 50), and nothing again
// once an input or the chosen result changes.
TEST(PuCalculator, ResultShownOnlyForTheValuesShown) {
    auto presenter = RecordingPresenter::Install();
    TCalcForm form;
    auto& time = child<QSpinBox>(form, "Time");
    auto& temp = child<QSpinBox>(form, "Temp");
    auto& pu = child<QSpinBox>(form, "PU");
    auto& calc = child<QPushButton>(form, "CalcBtn");
    auto shown = [&] { return QStringList{time.text(), temp.text(), pu.text()}; };
    EXPECT_EQ(shown(), (QStringList{"50", "60", ""})) << "PU is the result; no value before Calc";

    calc.click(); // 50 * 1.393^0 = 50
    EXPECT_EQ(shown(), (QStringList{"50", "60", "50"}));
    temp.setValue(62);
    EXPECT_EQ(shown(), (QStringList{"50", "62", ""})) << "an input changed";
    calc.click(); // 50 * 1.393^2 = 50 * 1.940449 = 97.02 -> 97
    EXPECT_EQ(shown(), (QStringList{"50", "62", "97"}));

    // Time becomes the result: its 50 is no result of 62 degC and 97 PU; PU is an input again.
    child<QRadioButton>(form, "Crg0").click();
    EXPECT_EQ(shown(), (QStringList{"", "62", "97"}));
    calc.click(); // 97 / 1.940449 = 49.99 -> 49
    EXPECT_EQ(shown(), (QStringList{"49", "62", "97"}));
    // Back to PU: its 97 came from 50 minutes, not the 49 shown.
    child<QRadioButton>(form, "Crg2").click();
    EXPECT_EQ(shown(), (QStringList{"49", "62", ""}));
    EXPECT_EQ(presenter->CallCount(), 0u);
    ResetMessagePresenter();
}

} // namespace
