// "Insert Recorder", the step the task wizards share.
#include "app/WizardSteps.h"
#include "core/LoggerType.h"

#include "core/CurrentLogger.h"
#include "core/VornMessage.h"
#include "support/AllModels.h"
#include "support/RecordingPresenter.h"
#include "recorder/Recorder.h"

#include <QString>
#include <cstdint>
#include <gtest/gtest.h>

// Each row sets a model, an on-line state and a canned answer, then checks the step's result and
// which prompt, if one, came up.
TEST(InsertRecorderStep, AsksForTheBoxOrTheCableUnlessOnLine) {
    const QString boxText =
        QStringLiteral("Please put the recorder in the box\rAnd make sure the Kvo com light is green");
    const QString cableText = QStringLiteral("Please connect the recorder with the cable");
    struct Row {
        int model;
        bool online;
        int answer;
        // 1 when on-line or answered OK, 0 on Cancel. The on-line rows answer IDCANCEL, so their 1
        // cannot come from a prompt.
        uint8_t expect;
        // A key that picks boxText or cableText below, not the prompt itself.
        const char* text; // "" when not asked
    };
    // Model 2 is of the box family, model 0 and 25 are not.
    const Row rows[] = {
        {2, true, IDCANCEL, 1, ""},   {2, false, IDOK, 1, "box"},        {2, false, IDCANCEL, 0, "box"},
        {0, false, IDOK, 1, "cable"}, {25, false, IDCANCEL, 0, "cable"}, {0, true, IDCANCEL, 1, ""},
    };
    // Must come before the loop, which sets each row's model through CurrentLogger.
    CreateCurrentLogger(AllModels());
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "model " << r.model << (r.online ? " on-line" : " off-line"));
        // Installed anew for each row, so the call counts below cover this row alone.
        auto presenter = RecordingPresenter::Install();
        presenter->DefaultAnswer = r.answer;
        CurrentLogger->SetLoggerType(static_cast<TLoggerType>(r.model));
        CurrentRecorder().RecorderOnline = r.online;
        QString scratch;
        EXPECT_EQ(InsertRecorderStep(scratch, -1), r.expect);
        const std::string kind = r.text;
        if (kind.empty()) {
            EXPECT_EQ(presenter->CallCount(), 0u);
        } else {
            // Asserted, since Calls()[0] needs an entry to read.
            ASSERT_EQ(presenter->CallCount(), 1u);
            const auto call = presenter->Calls()[0];
            EXPECT_EQ(call.Caption, QStringLiteral("Wizard: Insert recorder"));
            EXPECT_EQ(call.Text, kind == "box" ? boxText : cableText);
            EXPECT_EQ(call.Flags, MB_OKCANCEL | MB_ICONINFORMATION);
        }
    }
    // The last row leaves the global recorder on-line, which would carry over into later tests.
    CurrentRecorder().RecorderOnline = false;
    ResetMessagePresenter();
    ResetCurrentLogger();
}
