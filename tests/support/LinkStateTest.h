#pragma once
// A fixture whose tests start with the port closed and the link's settings and the globals at
// their defaults, and leave no recorder model, port or global behind.
#include "core/CurrentLogger.h"
#include "core/GlobalVariablesReset.h"
#include "core/LoggerType.h"
#include "link/Com4.h"

#include <gtest/gtest.h>

class LinkStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCom4ForTests();
        ResetGlobalVariables();
    }
    void TearDown() override {
        ResetCom4ForTests();
        ResetGlobalVariables();
        ResetCurrentLogger();
        ResetLoggerTypeTables();
    }
};
