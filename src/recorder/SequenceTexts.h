#pragma once
// The description of a programmed measurement sequence that several reports share, and the
// interval texts of the sequence dialogs, start notices and estimate.
#include "core/SequenceDefinitionTexts.h"
#include "platform/DateTime.h"

#include <QString>
#include <cstdint>
#include <span>

class TextWriter;

// The GPS columns of an interval flag byte: primary, special interval, after a good fix.
QString GpsOptionsText(uint8_t Flags);
// The interval mode of a flag byte for the current model: the pair's "normal" text with
// bit 3 clear, else its first-channel form, or its second-channel form with bit 4 set.
QString PrimarySecondaryText(uint8_t Flags);
// Interval length and counts of the current definition into MidSchedule for a conversion:
// multi-interval definitions give interval 2 and its count, a single interval its length and
// the count 25700; both intervals and both counts get the same values.
void SetupSequenceIntervalTime();
// The smallest count from Count (taken within 0..65535) for which IntervalSeconds x count is
// a whole number of minutes; when none is left up to 65535, the largest such count below.
int32_t RoundCountToWholeMinutes(uint16_t IntervalSeconds, int32_t Count);
// Removes up to two each of ".", ":", "/", "_" and "-".
void RemoveDateSeparators(QString& S);
// Names the template "MST" + date + recorder name + time + "MI" or "SI" and asks for its
// description; the answer of that question.
bool MakeMstIdentifier();
// The conversion starts at the header's date and time, without a start delay.
void SetStartFromDataHeader(TDateTime HeaderDateTime);

// Writes the sequence block of the reports for the current model from a settings image
// (register n at index n). The second time is the transmission time of the transmitter
// model and the time the start delay of a start-date model counts from.
// False with F's error text when a write fails.
bool WriteSequenceDescription(TextWriter& F, std::span<const uint8_t> Settings, TDateTime StartTime,
                              TDateTime TransmissionTime,
                              const FormatSettings& Format = FormatSettings::System());
