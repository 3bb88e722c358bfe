#pragma once
// The online frames of the newer recorders and the acoustic devices: each poll's answer
// becomes a raw row and a converted row of two tables the chart window shows, lines of a raw
// text file and, for the transmit-and-echo frames, a log line. The tables are saved when the
// frame ends. Logic only: the frame widget, its poller and the chart are in src/live/ui.
#include "conversion/ConversionState.h"
#include "conversion/Data.h"
#include "conversion/OutOfRange.h"
#include "live/OnlineFile.h"
#include "live/OnlineConversions.h"
#include "platform/DateTime.h"
#include "platform/TextFile.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

enum class TOnlineFrameKind : uint8_t {
    VriskBinaryTP,       // models 33, 34: "&Online Measurements"
    VriskTransmitEcho,   // model 33: "Online Measurement Transmit and Echo"
    VriskRxTransmitEcho, // model 34: the same item
    VriskCommand1,       // "Command 1"
    VriskCommand2,       // "Command 2"
    MoorlinTD,           // model 31
    MoorlinGTES,         // models 1, 30
    T,                   // models 2, 4, 5, 16, temperature-only variant
    TD,                  // models 2, 4, 5, 16
    FumaroPrimary,       // model 32
    FumaroSecondary,     // model 32: "Online Secondary Measurements"
};

struct TOnlineFrameSpec {
    QStringList Extensions; // raw text file, raw table, converted table [, log]
    uint8_t Command = 0;    // 0: no command, the frame reads a stream
    uint32_t AnswerBytes = 0;
    bool RefreshChart = true;
    // Commands sent once after the base start, each with a 1-byte answer, results ignored.
    std::vector<uint8_t> StartCommands;
    // Command sent (up to three times, 1-byte answer) before the base start; 0: none.
    uint8_t Activation = 0;
};
TOnlineFrameSpec OnlineFrameSpec(TOnlineFrameKind Kind);

// The frame of "&Online Measurements" for the model (temperature-only variant given);
// none for the models served by a polling window.
std::optional<TOnlineFrameKind> OnlineFrameForModel(int Model, bool TVariant);

// "0" + the recorder file's name in its folder (no extension).
QString OnlineFrameFileBase(const QString& RidFileName);

// What one answer gives.
struct TFrameSample {
    bool HasRawRow = false;
    std::vector<std::optional<double>> RawRow;
    bool HasConvRow = false;
    std::vector<std::optional<double>> ConvRow;
    std::optional<uint32_t> MeasNr; // else rows + 1
    std::optional<TDateTime> Time;  // else the PC time
    std::vector<uint8_t> RawFileBytes;
    QString LogLine; // ".TXD"/".RXD"; empty: none
};

// The conversion of the frames: the calibration, out-of-range records and switches a run
// takes at its start.
struct TFrameConversion {
    TConversionState State;
    TOnlinePressureSwitches Pressure;
    uint8_t TempUnit = 0;
    TOOR TempOor, PressOor, TiOor;
    bool TempOffsetOn = false, PressOffsetOn = false, TiOffsetOn = false;
    bool TempLinearOn = false, TiLinearOn = false;
    bool UseFreeze = false;
    // The Moorlin GT below firmware 2 keeps no tic sets: its samples convert as its pass
    // converts them (temperature and inner temperature alone, the pressure read at the inner
    // temperature, whose code the pressure reference holds). Set by Begin from the recorder.
    bool PlainGt = false;
    // Sets the out-of-range start values (temperature 1000 and 15.0; pressure 1000 and 10.0)
    // and the pressure reference temperature.
    void Begin();
};

// The rows, lines and log line of one answer (its bytes from the first). Rows is the
// converted table's row count before it (the measurement number of a conversion).
TFrameSample OnlineFrameSample(TOnlineFrameKind Kind, std::span<const uint8_t> Answer, TDateTime PcTime, int Rows,
                               TFrameConversion& Conv, TDadPacker& Packer);

// One frame's tables and files. Begin keeps earlier files under numbered names and creates
// the raw text file; End closes it and saves the converted, then the raw table, and only
// after a completed Begin (a frame that never started overwrites nothing).
class TOnlineFrameCore {
public:
    TOnlineFrameCore(TOnlineFrameKind Kind, std::shared_ptr<TData> RawData, std::shared_ptr<TData> ConvData,
                     QString FileBase, QString LogFileName);
    bool Begin();
    // One poll's answer: rows added, raw lines and the log line written.
    void AddAnswer(std::span<const uint8_t> Answer, TDateTime PcTime, TFrameConversion& Conv);
    bool End(const QString& Separator, const FormatSettings& Settings);
    bool Begun() const { return begun_; }
    bool Ended() const { return ended_; }
    QString ErrorText() const { return error_; }
    TOnlineFrameKind Kind() const { return kind_; }
    const std::shared_ptr<TData>& RawData() const { return raw_; }
    const std::shared_ptr<TData>& ConvData() const { return conv_; }

private:
    TOnlineFrameKind kind_;
    std::shared_ptr<TData> raw_, conv_;
    QString fileBase_, logFile_;
    TextWriter rawFile_;
    TDadPacker packer_;
    QString error_;
    bool begun_ = false;
    bool ended_ = false;
};
