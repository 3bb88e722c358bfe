/*
 * Runs the wizard once per table row against a view that logs its calls as text, then compares the
 * whole log, so an extra, absent or reordered call fails the test.
 */
#include "app/ComBoxWizard.h"

#include <gtest/gtest.h>

namespace {
class TraceView : public IWizardView {
public:
    void ShowWizard(const QString& Title, const QStringList& Captions) override {
        // Captions are joined by commas, so a second step would show up as "Check Cable,..." and
        // break the match.
        trace << Title + ": " + Captions.join(',');
    }
    void HighlightStep(int Index) override { trace << QString("step %1").arg(Index); }
    void HideWizard() override { trace << "hide"; }
    QStringList trace;
};
} // namespace

TEST(ComBoxWizard, TitleAndStepByModelAndTheSearchAsItsOneStep) {
    struct Row {
        TLoggerType model;
        bool found;
        const char* shown;
    };
    const Row rows[] = {
        {TLoggerType(0), true, "Cable Connection: Check Cable"},
        {TLoggerType(2), true, "Com Box Connection: Check Yellow Light"},
        {TLoggerType(2), false, "Com Box Connection: Check Yellow Light"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shown);
        TraceView view;
        SetWizardView(&view);
        int searches = 0;
        auto wizard = CreateComBoxWizard(ComBoxWizardName, r.model, [&] {
            ++searches;
            return r.found;
        });
        EXPECT_EQ(wizard->MenuItem(), QStringLiteral("Wizard_ComBoxConnection"));
        wizard->Run();
        // The view is a local of this loop pass, so its pointer is withdrawn before the view is
        // destroyed.
        SetWizardView(nullptr);
        // Found or not, the search runs once: a refused port ends the wizard rather than
        // asking the same ports again.
        EXPECT_EQ(searches, 1);
        EXPECT_EQ(view.trace, (QStringList{QString::fromUtf8(r.shown), "step 0", "hide"}));
    }
}
