/*
 * Picks the live display for a recorder model: a window routine or a frame kind. Models 0 and 35
 * are settled before OnlineFrameForModel is asked, and the switch sees only models for which it
 * returned nothing.
 */
#include "app/OnlineDispatch.h"

TOnlineChoice OnlineChoiceFor(int Model, bool TVariant, int Edition) {
    TOnlineChoice c;
    const auto window = [&c](TOnlineRoutine r) {
        c.IsFrame = false;
        c.Routine = r;
        return c;
    };
    if (Model == 0)
        return window(TOnlineRoutine::Temp);
    if (Model == 35)
        return window(TOnlineRoutine::Load);
    if (const auto frame = OnlineFrameForModel(Model, TVariant)) {
        c.IsFrame = true;
        c.Frame = *frame;
        return c;
    }
    switch (Model) {
    case 8:
        return window(TOnlineRoutine::ThreeD);
    case 22:
        return window(TOnlineRoutine::TempLight);
    case 25:
        return window(TOnlineRoutine::MoorlinCtd);
    case 6:
        return window(TOnlineRoutine::Ctd);
    default:
        // Edition counts only here, for models that no earlier rule has matched.
        return window(Edition == 3 ? TOnlineRoutine::Temp : TOnlineRoutine::TempDepth);
    }
}
