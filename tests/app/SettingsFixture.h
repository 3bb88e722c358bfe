/*
 * Puts the program's global state into a known condition around a test and takes it down again.
 * SetUp redirects the program paths, resets the shared settings and then builds the recorder.
 * TearDown runs the same resets before it drops the recorder and the path root, so nothing set by
 * one test reaches the next.
 */
#pragma once
// A program folder in a temporary directory, a current recorder of the given model and every
// settings record at its start value.
#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "core/Formatting.h"
#include "core/LoggerType.h"
#include "core/SequenceServices.h"
#include "link/Com4.h"
#include "recorder/MemoryImages.h"
#include "platform/AppPaths.h"
#include "sequence/NmsDefinition.h"
#include "core/EditionNames.h"
#include "core/GlobalVariablesReset.h"
#include "core/RecorderBase.h"

#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>

class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT returns from SetUp here, before the program root could be pointed at an
        // invalid folder.
        ASSERT_TRUE(dir.isValid());
        AppPaths::setRoot(dir.path());
        resetAll();
        // Set after resetAll, so the test starts in edition 2 whatever the resets touch.
        EditionIndex = 2;
        UseModel(KvoBrivoNr);
    }
    void TearDown() override {
        resetAll();
        ResetCurrentLogger();
        AppPaths::reset();
    }
    static void resetAll() {
        ResetGlobalVariables();
        ResetConversionSettings();
        ResetNmsDefinition();
        ResetDataFileFormat();
        ResetCom4ForTests();
        ResetLoggerTypeTables();
        ResetSequenceServices();
    }
    // The current recorder: this model only, firmware 1, serial 1234.
    static void UseModel(TLoggerType model, uint8_t firmware = 1) {
        // Must come first: the lines below work through CurrentLogger.
        CreateCurrentLogger({model});
        CurrentLogger->SetLoggerType(model);
        CurrentLogger->Firmware = firmware;
        CurrentLogger->SetSerialNumber(1234);
        CurrentLogger->UpdateRecorderName();
        ResizeMemoryImages(model);
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};
