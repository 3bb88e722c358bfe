#pragma once
// What the recorder logic asks of the measurement-sequence dialogs and the start procedure.
// The sequence subsystem registers its implementation at start; tests register a fake.
#include <QString>
#include <array>
#include <cstdint>

struct TIntervalDefinition {
    uint16_t Hours = 0;
    uint16_t Minutes = 0;
    uint16_t Seconds = 0;
    uint16_t Count = 0;
};

// The two intervals of the two-interval sequence dialogs.
struct TTwoIntervalDefinitions {
    std::array<TIntervalDefinition, 2> Interval{};
};

class ISequenceServices {
public:
    virtual ~ISequenceServices() = default;
    virtual const TTwoIntervalDefinitions& TwoIntervalDefinitions() const = 0;
    // Simulates the sequence until battery or memory runs out; leaves its totals in TMBC_RES.
    // Source: 0 the connected recorder, 1 the ID-memory image, 2 the measurement image.
    virtual void EstimateNmsDuration(uint8_t Source) = 0;
    // Asks for a template description; true on OK.
    virtual bool AskTemplateDescription() = 0;
};

// The registered implementation, or one with empty definitions that estimates nothing.
ISequenceServices& SequenceServices();
void SetSequenceServices(ISequenceServices* services);
void ResetSequenceServices();
