#pragma once
// The sequence programmed in a recorder's ID memory as decoded for the conversion (IdDecoding
// fills them; members of the recorder value, recorder/Recorder.h).
#include "platform/Extended.h"

#include <cstdint>

struct TRecorderDateTime {
    uint16_t Year = 0; // two digits, years after 2000
    uint16_t Month = 0;
    uint16_t Day = 0;
    uint16_t Hour = 0;
    uint16_t Minute = 0;
    uint16_t Second = 0;
};

struct TMidSchedule {
    int32_t Count1 = 0;
    int32_t Count2 = 0;
    TRecorderDateTime Start;
    Extended StartDelay = 0; // seconds
    Extended Interval1 = 0;  // seconds
    Extended Interval2 = 0;  // seconds
};

struct TIntervalChannel {
    bool Active = false;
    bool Primary = false;
    bool Secondary = false;
    uint8_t Channel = 0; // the channel count N (secondary counter) of the definition
    bool HeartBurst = false;
    bool OptionFlag = false;
    bool Inverted = false;
    bool RfFlag = false;
    bool Marked = false;
};
