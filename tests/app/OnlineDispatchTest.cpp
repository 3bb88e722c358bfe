/*
 * Checks, row by row, which online measurement OnlineChoiceFor picks for a model number, a variant
 * flag and an edition: either a polling frame of some kind or a routine.
 */
#include "app/OnlineDispatch.h"

#include <gtest/gtest.h>

namespace {

TEST(OnlineDispatchTest, EveryModelRowIsServed) {
    using R = TOnlineRoutine;
    using F = TOnlineFrameKind;
    struct Row {
        int model;
        bool tVariant;
        int edition;
        bool frame;
        // Just one of routine and kind counts in a row, as frame decides; the other is {} and is
        // not compared.
        R routine;
        F kind;
    };
    // Edition can change the choice: model 3 gives Temp for edition 3 but TempDepth for edition 2,
    // while model 8 gives ThreeD for both.
    const Row rows[] = {
        {0, false, 2, false, R::Temp, {}},        {35, false, 2, false, R::Load, {}},
        {33, false, 2, true, {}, F::VriskBinaryTP}, {34, false, 2, true, {}, F::VriskBinaryTP},
        {31, false, 2, true, {}, F::MoorlinTD},    {1, false, 2, true, {}, F::MoorlinGTES},
        {30, false, 2, true, {}, F::MoorlinGTES},  {32, false, 2, true, {}, F::FumaroPrimary},
        {2, true, 2, true, {}, F::T},              {4, false, 2, true, {}, F::TD},
        {5, false, 3, true, {}, F::TD},            {16, true, 3, true, {}, F::T},
        {8, false, 2, false, R::ThreeD, {}},      {22, false, 2, false, R::TempLight, {}},
        {25, false, 2, false, R::MoorlinCtd, {}}, {6, false, 2, false, R::Ctd, {}},
        {3, false, 3, false, R::Temp, {}},        {3, false, 2, false, R::TempDepth, {}},
        {17, false, 2, false, R::TempDepth, {}},  {8, false, 3, false, R::ThreeD, {}},
    };
    for (const Row& r : rows) {
        const TOnlineChoice c = OnlineChoiceFor(r.model, r.tVariant, r.edition);
        // A mismatch prints the model number and the loop goes on to the remaining rows.
        EXPECT_EQ(c.IsFrame, r.frame) << r.model;
        if (r.frame)
            EXPECT_EQ(c.Frame, r.kind) << r.model;
        else
            EXPECT_EQ(c.Routine, r.routine) << r.model;
    }
}

} // namespace
