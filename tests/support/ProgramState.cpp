/*
 * Calls the reset functions of the program's modules in two sets, one for connect tests and one
 * for conversion tests. The sets overlap (current logger, images, settings, model tables, global
 * variables and others), but neither contains the other, so a case that both connects and converts
 * needs both calls.
 */
#include "core/GlobalVariablesReset.h"
#include "support/ProgramState.h"

#include "conversion/CalibrationConstants.h"
#include "conversion/Conv.h"
#include "conversion/ConversionOutputs.h"
#include "conversion/ConversionReport.h"
#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "recorder/IdDecoding.h"
#include "core/LoggerType.h"
#include "core/MB.h"
#include "core/SequenceServices.h"
#include "core/Statistics.h"
#include "core/VornMessage.h"
#include "link/Com4.h"
#include "link/Delay.h"
#include "recorder/CalibRanges.h"
#include "recorder/ClockFiles.h"
#include "operations/Connect.h"
#include "recorder/ImageLoad.h"
#include "recorder/MemoryImages.h"
#include "operations/RecorderReport.h"
#include "operations/SettingsTools.h"
#include "platform/AppPaths.h"
#include "platform/DateTime.h"
#include "platform/FileCommit.h"
#include "platform/TextFile.h"
#include "recorder/Recorder.h"

// Leaves the fault hooks, message presenter and clock function alone; a test that replaces those
// needs ResetConversionState as well.
void ResetConnectState() {
    ResetCom4ForTests();
    ResetCurrentLogger();
    ResetRecorder();
    ResetGlobalVariables();
    ResetMemoryImages();
    ResetSettingsTools();
    ResetClockFiles();
    ResetImageLoad();
    ResetConversionSettings();
    ResetCalibRanges();
    ResetConnect();
    ResetRecorderReport();
    ResetIdDecoding();
    ResetLoggerTypeTables();
    // An earlier conversion's out-of-range counts would reach the next test's boxes.
    ResetConversionResults();
    AppPaths::reset();
}

void ResetConversionState() {
    // SimLink::Read gives up while Delay.Aborted() holds, so an abort left standing would cut
    // short the reads of the next case.
    Delay.ResetForTests();
    // Empty hooks take the place of the ones a test set to make output, commits or writes fail; a
    // hook left behind could fail the next case's files.
    SetOutputFaultHook({});
    SetCommitFaultHook({});
    SetWriteFaultHook({});
    ResetConversionGroupHandoff();
    ResetConversionResults();
    ResetMessagePresenter();
    ResetWaitWindowSink();
    ResetNowFunction();
    ResetSequenceServices();
    ResetCurrentLogger();
    ResetCalRanges();
    ResetConnect(); // the retrieval's angle switches and the magnetic correction flags
    ResetChannelStatistics();
    ResetConversionSettings();
    ResetDataFileFormat();
    ResetIdDecoding();
    ResetMemoryImages();
    ResetLoggerTypeTables();
    ResetGlobalVariables();
    // Replaces just the clock record of the current recorder. ResetRecorder is called in
    // ResetConnectState and not here.
    CurrentRecorder().CurrentClk = TClkRecord{};
}
