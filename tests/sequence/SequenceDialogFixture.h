#pragma once
// What the sequence dialog tests share: the program folder in a temporary folder, the clock at
// 2026-12-12 10:00:30, a recording message presenter and a current recorder of a chosen model.
#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "core/ProductionMode.h"
#include "core/LoggerType.h"
#include "core/SequenceServices.h"
#include "platform/AppPaths.h"
#include "platform/DateTime.h"
#include "sequence/NmsDefinition.h"
#include "sequence/SequenceServicesImpl.h"
#include "sequence/TemplateList.h"
#include "support/RecordingPresenter.h"
#include "recorder/Recorder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

class SequenceDialogFixture : public ::testing::Test {
protected:
    static TDateTime fixedNow() { return EncodeDateTime(2026, 12, 12, 10, 0, 30, 0); }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        AppPaths::setRoot(dir.path());
        SetNowFunction(fixedNow);
        ResetNmsDefinition();
        ResetTemplateList();
        presenter = RecordingPresenter::Install();
        InstallSequenceServices();
        CurrentRecorder().RecorderOnline = false;
        ProductionMode = false;
        EditionIndex = 2;
        useModel(KvoBrivoNr, 14);
        // A last start in the future, so the dialogs' start is not moved.
        NmsDefinition().NmsLastStartDate = EncodeDate(2026, 12, 20);
        NmsDefinition().NmsLastStartTime = EncodeTime(8, 15, 0, 0);
    }
    void TearDown() override {
        CurrentRecorder().RecorderOnline = false;
        ProductionMode = false;
        ResetMessagePresenter();
        ResetTemplateList();
        ResetNmsDefinition();
        ResetSequenceServices();
        ResetCurrentLogger();
        ResetNowFunction();
        AppPaths::reset();
    }
    static void useModel(TLoggerType model, uint8_t firmware) {
        CreateCurrentLogger({model});
        CurrentLogger->SetLoggerType(model);
        CurrentLogger->Firmware = firmware;
        CurrentLogger->NoRecorder = true;
    }
    // The texts of the boxes shown since the last call.
    QStringList takeBoxes() {
        QStringList out;
        const auto calls = presenter->Calls();
        for (std::size_t i = seen_; i < calls.size(); ++i)
            out << calls[i].Caption + QStringLiteral(" | ") + calls[i].Text;
        seen_ = calls.size();
        return out;
    }

    QTemporaryDir dir;
    std::shared_ptr<RecordingPresenter> presenter;

private:
    std::size_t seen_ = 0;
};
