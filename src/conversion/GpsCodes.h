#pragma once
// The GPS recorder's acquisitions: up to three codes from the primary receive window and up to
// three from the secondary one, framed by marker bytes. Reading one acquisition from the raw
// stream checks each code (sync bits, signal level, parity), decodes it in the four position
// formats and writes the code listing (.GPS), all formats side by side (.AGF) and one voted
// position line per acquisition with codes (.POS).
#include "core/SequenceServices.h"

#include <QChar>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class TextWriter;

// One code record, in stream order: HRS, HR1, d1..d4, SApl high and low byte.
struct TGpsCode {
    uint8_t HRS = 0;
    uint8_t HR1 = 0;
    std::array<uint8_t, 4> D{};
    uint16_t SApl = 0;
};

// --- Checks and words ---------------------------------------------------------------------------

// Bit 0 of d1, d2 and d3 set.
bool GpsSyncOk(const TGpsCode& Code);
// The count 1 + sync bits + set payload bits is odd exactly when bit 0 of d4 is set.
bool GpsParityOk(const TGpsCode& Code);
// "0", or "1" (a sync bit 0), "2" (HRS below DigitalFilter), "3" (parity) appended in that order.
QString GpsErrorText(const TGpsCode& Code, uint8_t DigitalFilter);
// A code counts as valid when it has no error (GpsErrorText "0").
inline bool GpsCodeValid(const TGpsCode& Code, uint8_t DigitalFilter) {
    return GpsSyncOk(Code) && Code.HRS >= DigitalFilter && GpsParityOk(Code);
}

// 13-bit words (GLOBAL, bit 7 of d1 and d3 the hemispheres) and 14-bit words (FPS formats).
uint16_t GpsLatitude13(const TGpsCode& Code);
uint16_t GpsLongitude13(const TGpsCode& Code);
uint16_t GpsLatitude14(const TGpsCode& Code);
uint16_t GpsLongitude14(const TGpsCode& Code);
// The identity by majority of d1, d2, d3 (each byte shr 1, 0 below 2); none without one.
std::optional<int> GpsIdentity(const TGpsCode& Code);

// "N4530.500 E01302.250": degrees * 100 + minutes with 3 decimals, latitude zero-padded to 8,
// longitude to 9, hemisphere letters in front.
QString GpsPositionText(double LatitudeMinutes, QChar NorthSouth, double LongitudeMinutes, QChar EastWest);
// The code in format Tmode (0 GLOBAL, 1 FPS1, 2 FPS2, 3 ID) of Format: 20 characters, or the
// identity ("----" without one).
QString GpsFormatText(const TGpsCode& Code, const TGpsCodeFormat& Format, int Tmode);

// --- Voting ---------------------------------------------------------------------------------------

struct TGpsVote {
    int Codes = 0;     // HT / LT
    int Valid = 0;     // HP / LP
    int Agreement = 0; // HE / LE
    // The chosen code (or the bitwise majority of three); none when there is no position.
    std::optional<TGpsCode> Position;
    std::optional<int> Identity; // ID mode
};
TGpsVote VoteGpsPart(const std::vector<TGpsCode>& Codes, uint8_t DigitalFilter, bool IdMode);

// --- Reading an acquisition -----------------------------------------------------------------------

// The next byte of the raw stream; none at its end.
using TGpsByteReader = std::function<std::optional<uint8_t>()>;

struct TGpsLayout {
    QChar Separator = u'\t';
    bool Joined = true; // date and time one field
    TGpsCodeFormat Format;
    uint8_t DigitalFilter = 0;
};

struct TGpsAcquisitionResult {
    bool HadCodes = false; // at least one code record
    bool PrimaryCodes = false;
    bool SecondaryCodes = false;
    bool SecondaryRan = false; // a secondary part was read
    bool Flagged = false;      // a flagged marker (100 or more) was seen
    int CodeRecords = 0;
    int GoodCodes = 0;      // code records with EC "0"
    bool EndOfData = false; // the stream ended inside the acquisition
};

// Reads one acquisition after its start marker. MesNr, GpsNr, Date and Time make the first
// line's prefix. Files may be null (not written). A code record cut off by the end of the
// stream writes nothing of itself.
TGpsAcquisitionResult ReadGpsAcquisition(uint8_t StartMarker, const TGpsByteReader& Next,
                                         const TGpsLayout& Layout, uint32_t MesNr, uint32_t GpsNr,
                                         const QString& Date, const QString& Time, TextWriter* Gps,
                                         TextWriter* Agf, TextWriter* Pos);

// The header lines of the three files.
QString GpsFileHeader(const TGpsLayout& Layout);
QString PosFileHeader(const TGpsLayout& Layout);
QString AgfFileHeader(const TGpsLayout& Layout);
