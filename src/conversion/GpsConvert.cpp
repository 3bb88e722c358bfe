/*
 * Replays a GPS recorder's measuring program over its raw data and writes the converted text
 * files. ConvertGpsData prepares settings, schedule, calibration and outputs, then hands a
 * TGpsWriterSink to ReplayGpsProgram, which calls back for each temperature-pressure triple or GPS
 * acquisition at its replayed time. The sink takes its bytes from one shared TGpsByteStream, so
 * each call must consume exactly its own bytes, even for rows that are not saved. Converted rows
 * go to .DAT, raw codes to .DAB, corrected codes and GPS lines to .GPS. The outputs are committed
 * only at the end, so an earlier failure or a cancel returns before the commit.
 */
#include "conversion/GpsConvert.h"

#include "conversion/CalibrationConstants.h"
#include "conversion/ConversionOutputs.h"
#include "conversion/ConversionReport.h"
#include "conversion/ConversionSettings.h"
#include "conversion/DataFileHeaders.h"
#include "conversion/GpsCodes.h"
#include "conversion/GpsConversion.h"
#include "conversion/MeasurementTime.h"
#include "conversion/OffsetSettings.h"
#include "conversion/OorLines.h"
#include "conversion/RecordFormats.h"
#include "conversion/TempPressureRecords.h"
#include "conversion/UnitConversions.h"
#include "core/CurrentLogger.h"
#include "core/DataFileTags.h"
#include "recorder/IdDecoding.h"
#include "core/LoggerType.h"
#include "core/SequenceServices.h"
#include "recorder/SequenceTexts.h"
#include "core/Statistics.h"
#include "core/VornMessage.h"
#include "link/Delay.h"
#include "recorder/MemoryImages.h"
#include "platform/DateTime.h"
#include "platform/TextFile.h"
#include "recorder/Recorder.h"
#include "core/ImageBytes.h"
#include "core/UnitSettings.h"
#include "platform/FileAccess.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace {

// Index of the byte in the measurement's ID image that is passed to the GPS layout; 0 is used when
// the image has no such byte.
constexpr int DigitalFilterRegister = 60;

// Thrown out of the replay when the user cancels.
struct TGpsCancelled {};

// An extra text file of the output set (.GPS, .POS, .AGF): written to the set's temporary,
// closed before the commit, its write error kept for the commit to report.
struct TExtraFile {
    QString Ext;
    QString Path;
    TextWriter Writer;
};

// False has two causes: no temporary name was given, which records nothing here, or the file did
// not open, which stores the writer's error text under the file's extension.
bool openExtra(TConversionOutputs& Outputs, TExtraFile& File) {
    const std::optional<QString> path = Outputs.TemporaryFor(File.Ext);
    if (!path)
        return false;
    File.Path = *path;
    if (!File.Writer.open(File.Path)) {
        Outputs.SetWriteError(File.Ext, File.Writer.errorText());
        return false;
    }
    return true;
}

// A writer that is not open is skipped, so the call does no harm after a failed or earlier close.
// A failing close is recorded rather than returned, and the caller goes on to the next file.
void closeExtra(TConversionOutputs& Outputs, TExtraFile& File) {
    if (File.Writer.isOpen() && !File.Writer.close())
        Outputs.SetWriteError(File.Ext, File.Writer.errorText());
}

// Fills only the calendar of a temporary time state, so the conversion's own running time in
// TConversionState is not touched. The year is passed on with its two digits.
TDateTime clockDateTime(const TGpsClock& Clock) {
    TMeasurementTimeState t;
    t.Calendar = {Clock.Year, Clock.Month, Clock.Day, Clock.Hour, Clock.Minute, Clock.Second};
    return MeasurementDateTime(t);
}

// Writes the detected and corrected counts of one channel; the caller runs it once for temperature
// and once for pressure at the end of the .OOR file.
void writeOorBlock(TextWriter& F, const QString& Title, const TOOR& R) {
    F.writeLine(Title);
    F.writeLine(QStringLiteral("\tDV-OORS detected :  ") + QString::number(R.Dv.Detected));
    F.writeLine(QStringLiteral("\tDV-OORS corrected:  ") + QString::number(R.Dv.Corrected));
    F.writeLine(QStringLiteral("\tUV-OORS detected :  ") + QString::number(R.Uv.Detected));
    F.writeLine(QStringLiteral("\tUV-OORS corrected:  ") + QString::number(R.Uv.Corrected));
}

// The conversion's side of the replay: reads triples and acquisitions from the raw stream
// at the replayed clock and writes their lines.
class TGpsWriterSink : public IGpsReplaySink {
public:
    // Holds references to everything but the layout and the range, which are copied. The state,
    // context, stream and writers must therefore outlive the sink.
    TGpsWriterSink(TConversionState& State, TRecordContext& Ctx, TGpsByteStream& Stream, TRawInput& Input,
                   TextWriter& Gps, TextWriter& Pos, TextWriter& Agf, const TGpsLayout& Layout,
                   std::optional<std::pair<int32_t, int32_t>> Range)
        : s_(State), ctx_(Ctx), stream_(Stream), input_(Input), gps_(Gps), pos_(Pos), agf_(Agf),
          layout_(Layout), range_(Range) {}

    // Returns false only when no full triple is left, which ends the replay. A measurement outside
    // the range is read, converted and counted like the others, but returns true before any line
    // is written.
    bool Measurement(uint32_t MesNr, const TGpsClock& Clock, bool HalfMinute) override {
        const auto triple = stream_.Triple();
        if (!triple)
            return false;
        checkCancel(MesNr);
        ++ConversionResults().Gps.TdMeasurements;
        lastMesNr_ = MesNr;
        // Two 12-bit codes share three bytes: the third byte holds the high four bits of the
        // temperature code in its low half and those of the pressure code in its high half. Bytes
        // 0x34, 0x78, 0x52 give 0x234 = 564 for temperature and 0x578 = 1400 for pressure. Neither
        // code can exceed 4095.
        const uint16_t t = uint16_t((*triple)[0] + 256 * ((*triple)[2] & 15));
        const uint16_t p = uint16_t((*triple)[1] + 256 * ((*triple)[2] >> 4));

        // Must come before the lines below, which take their date and time text from the shared
        // state.
        setTime(Clock, HalfMinute);
        rec_.MeasurementNumber = int32_t(MesNr);
        rec_.T1.Raw = t;
        // Temperature goes first because the pressure conversion takes the kept temperature and
        // the calibration range flag from the same record.
        DoTemperatureSample(s_, rec_, ctx_);
        ConvertPressureSample(s_, rec_, ctx_, p, rec_.KeptTemperature, rec_.TempOutsideCalRange1, rec_.P1);

        // Both bounds belong to the range: 100 to 200 keeps 101 measurement numbers. Without a
        // range every measurement is written.
        const bool written = !range_ || (int32_t(MesNr) >= range_->first && int32_t(MesNr) <= range_->second);
        // The tally is told the outcome for every measurement, so this has to stand before the
        // early return for rows that are not written.
        if (ctx_.OorTally)
            ctx_.OorTally->Settle(written);
        if (!written)
            return true;
        ++saved_;
        // Out-of-range lines are written only for kept rows, and only for a channel with at least
        // one of its two codes set.
        if (ctx_.OorLines) {
            if (rec_.T1.DvCode || rec_.T1.UvCode)
                ctx_.OorLines->WriteTempOorLine(rec_.MeasurementNumber, rec_.T1.DvCode, rec_.T1.UvCode,
                                                rec_.T1.DvText, rec_.T1.UvValue, rec_.T1.Raw, rec_.T1.Value);
            if (rec_.P1.DvCode || rec_.P1.UvCode)
                ctx_.OorLines->WritePressOorLine(rec_.MeasurementNumber, rec_.P1.DvCode, rec_.P1.UvCode,
                                                 rec_.P1.DvText, rec_.P1.UvValue,
                                                 uint16_t(rec_.Pressure.CorrectedCode), rec_.P1.Value);
        }
        const QChar sep = s_.Time.Format.FieldSeparator;
        const QChar dec = s_.Time.Format.DecimalSeparator;
        std::string& line = rec_.Line;
        StartDataLine(line, MesNr, sep, s_.Time.DateTimeText);
        // Number, date and time are the same in all three files. The line is cut back to this
        // length after each write, so the prefix is composed once per measurement.
        const std::size_t prefix = line.size();
        AppendRawValue(line, sep, t);
        AppendRawValue(line, sep, p);
        ctx_.Dab->writeEncodedLine(line);
        line.resize(prefix);
        AppendValueFixed(line, sep, TempUnitSetting.Decimals, rec_.T1.Value, dec);
        AppendValueFixed(line, sep, PressUnitSetting.Decimals, rec_.P1.Value, dec);
        ctx_.Dat->writeEncodedLine(line);
        line.resize(prefix);
        // The .GPS row carries the pressure code after correction and the correction itself, in
        // place of the converted values that went to .DAT.
        AppendRawValue(line, sep, int64_t(rec_.Pressure.CorrectedCode));
        AppendRawValue(line, sep, int64_t(rec_.Pressure.CodeCorrection));
        gps_.writeEncodedLine(line);
        // Reached only for written rows, so with a range the statistics cover the same
        // measurements as the data files. Channel 1 is temperature, channel 2 pressure.
        AccumulateChannelStatistics(1, rec_.T1.StatRaw, rec_.T1.StatValue);
        AccumulateChannelStatistics(2, rec_.P1.StatRaw, rec_.P1.StatValue);
        return true;
    }

    // Reads the start marker itself and hands it on with a reader for the bytes that follow. No
    // result means the data ended, either before the marker or inside the acquisition.
    std::optional<TGpsAcquisitionResult> Acquisition(uint32_t MesNr, const TGpsClock& Clock) override {
        const auto marker = stream_.Byte();
        if (!marker)
            return std::nullopt;
        checkCancel(MesNr);
        // Acquisitions outside the range are numbered too, so a partial reconversion gives an
        // acquisition the same number as a full one.
        ++gpsNr_;
        setTime(Clock, false);
        const bool written = !range_ || (int32_t(MesNr) >= range_->first && int32_t(MesNr) <= range_->second);
        // Outside the range the writers are null but the bytes are still read; skipping them would
        // leave the stream in the middle of an acquisition when the next triple is due.
        const TGpsAcquisitionResult a = ReadGpsAcquisition(
            *marker, [this] { return stream_.Byte(); }, layout_, MesNr, gpsNr_, s_.Time.DateText,
            s_.Time.TimeText, written ? &gps_ : nullptr, written ? &agf_ : nullptr,
            written ? &pos_ : nullptr);
        // Counted before the end-of-data test, so an acquisition cut off by the end of the file is
        // passed to the report's counters as well.
        CountGpsAcquisition(ConversionResults().Gps, a);
        if (a.EndOfData)
            return std::nullopt;
        return a;
    }

    bool AtEnd() override { return input_.AtEnd(); }

    uint32_t LastMesNr() const { return lastMesNr_; }
    int32_t Saved() const { return saved_; }

private:
    // Moves the shared time state to the replayed clock. The texts are refilled in their existing
    // buffers, and the joined text is composed last so that it shows a half-minute mark too.
    void setTime(const TGpsClock& Clock, bool HalfMinute) {
        s_.Time.Calendar = {Clock.Year, Clock.Month, Clock.Day, Clock.Hour, Clock.Minute, Clock.Second};
        Clock.FillDateText(s_.Time.DateText, s_.Time.Format);
        Clock.FillTimeText(s_.Time.TimeText, s_.Time.Format);
        // The half-minute mark is the time text's only: the clock itself stays.
        if (HalfMinute) {
            // Overwrites the last two characters, which relies on the time text ending in
            // two-digit seconds: 12:05:00 becomes 12:05:30.
            QChar* p = s_.Time.TimeText.data() + s_.Time.TimeText.size() - 2;
            p[0] = u'3';
            p[1] = u'0';
        }
        ComposeDateTimeText(s_.Time);
    }

    // Asks for a cancel only at measurement numbers divisible by 1000. It throws because returning
    // false would look like the normal end of the data, and the caller would then commit a partial
    // conversion.
    void checkCancel(uint32_t MesNr) {
        if (MesNr % 1000 == 0 && Delay.Aborted())
            throw TGpsCancelled{};
    }

    TConversionState& s_;
    TRecordContext& ctx_;
    TGpsByteStream& stream_;
    TRawInput& input_;
    TextWriter& gps_;
    TextWriter& pos_;
    TextWriter& agf_;
    // A copy, so later changes to the caller's layout have no effect on the acquisitions.
    TGpsLayout layout_;
    // First and last measurement number to write, both included; empty writes everything.
    std::optional<std::pair<int32_t, int32_t>> range_;
    // Kept between measurements, so the text buffer of its line is reused.
    TPassRecord rec_;
    uint32_t gpsNr_ = 0;
    // Set by triples only, not by acquisitions. It stays 0 if no triple was read, which the caller
    // takes as an empty input.
    uint32_t lastMesNr_ = 0;
    // Counts written rows only; the caller uses 0 to refuse replacing the earlier files.
    int32_t saved_ = 0;
};

void showError(const QString& Caption, const QString& Text) {
    VornMessageBox(Text, Caption, MB_ICONERROR);
}

// The data format's lines #1..#8 of both headers.
void writeCommonHeader(TextWriter& F, const TDataFileFormatSettings& Fmt) {
    // A row has a number, the date and time, and two values. That makes 5 columns when date and
    // time stand apart and 4 when they are joined.
    const bool two = DateTimeInTwoColumns(Fmt);
    const auto n = [](int v) { return QString::number(v); };
    F.writeLine(DataFileTags::Recorder.opening() + CurrentRecorder().MidSequenceText + CurrentLogger->RecorderName);
    F.writeLine(two ? DataFileTags::FileType.line(u"0") : DataFileTags::FileType.line(u"1"));
    F.writeLine(DataFileTags::Columns.opening() + (two ? QStringLiteral("5") : QStringLiteral("4")));
    F.writeLine(DataFileTags::Channels.opening() + n(LoggerTypeTable[KvoGPSNr].Channels));
    F.writeLine(DataFileTags::FieldSeparation.opening() + n(Fmt.FS));
    F.writeLine(DataFileTags::DecimalPoint.opening() + n(Fmt.DP));
    F.writeLine(DataFileTags::DateDef.opening() + n(Fmt.DF) + u'\t' + n(Fmt.DS));
    F.writeLine(DataFileTags::TimeDef.opening() + n(Fmt.TS));
}

// Limits the decimals written in the headers to 0 to 5: -1 is written as 0 and 7 as 5.
int headerDecimals(int Decimals) {
    return std::clamp(Decimals, 0, 5);
}

// The creation time in the headers follows the system's date and time settings, not the data
// format chosen for the rows.
QString presentTime() {
    return FormatDateTime(u"ddddd tt", Now(), FormatSettings::System());
}

} // namespace

// Besides writing the header it resets and fills Captions, which the statistics and the results
// use later. It must therefore run before those are completed.
void WriteGpsDatHeader(TextWriter& F, TDataFileCaptions& Captions, bool Reconversion, bool TempOffsetOn,
                       bool PressOffsetOn, const TDataFileFormatSettings& Formats) {
    F.writeLine(DataFileTags::DateTime.opening() + presentTime());
    writeCommonHeader(F, Formats);
    // Any unit other than 0 is headed as Fahrenheit; the row values come from the conversion, not
    // from here.
    const bool f = TempUnitSetting.Unit != 0;
    const QString tCaption = f ? QStringLiteral("Temperature(°F)") : QStringLiteral("Temperature(°C)");
    const QString tShort = f ? QStringLiteral("Temp(°F)") : QStringLiteral("Temp(°C)");
    F.writeLine(DataFileTags::ChannelLinePrefix(1) + u'\t' + tCaption + u'\t' + tShort + u'\t' +
                QString::number(headerDecimals(TempUnitSetting.Decimals)) + QStringLiteral("\t1"));
    QString pCaption, pShort;
    int axis = 1;
    // Units 1 and 2 are depths in metres and fathoms and get 2 in the last field of the channel
    // line. Unit 3 is psi, and every other value is headed as bar; both keep 1.
    switch (PressUnitSetting.Unit) {
    case 1:
        pCaption = pShort = QStringLiteral("Depth(m)");
        axis = 2;
        break;
    case 2:
        pCaption = pShort = QStringLiteral("Depth(fthm)");
        axis = 2;
        break;
    case 3:
        pCaption = QStringLiteral("Pressure(psi)");
        pShort = QStringLiteral("Press(psi)");
        break;
    default:
        pCaption = QStringLiteral("Pressure(bar)");
        pShort = QStringLiteral("Press(bar)");
        break;
    }
    F.writeLine(DataFileTags::ChannelLinePrefix(2) + u'\t' + pCaption + u'\t' + pShort + u'\t' +
                QString::number(headerDecimals(PressUnitSetting.Decimals)) + u'\t' + QString::number(axis));
    F.writeLine(Reconversion ? DataFileTags::Reconversion.line(u"1") : DataFileTags::Reconversion.line(u"0"));
    if (Reconversion && PassSettings().PressTempCorrectionOff)
        F.writeLine(DataFileTags::NoTemperatureCorrection.line(u"1"));
    // The offset is written with its sign turned: a setting of 0.5 appears as -0.5. The
    // temperature offset below follows the same rule.
    if (PressOffsetOn)
        F.writeLine(DataFileTags::PressureOffset.line(u"1\t") +
                    HeaderFixed53(-PassSettings().PressOffset.Value));
    if (TempOffsetOn)
        F.writeLine(DataFileTags::TemperatureOffset.line(u"1\t") +
                    HeaderFixed53(-PassSettings().TempOffset.Value));
    // Starts from an empty set so that no caption of an earlier conversion remains. Captions are
    // indexed from 0 here, while the statistics channels count from 1.
    Captions = TDataFileCaptions{};
    Captions.DatChannelCount = 2;
    Captions.ChannelCaptions[0] = tCaption;
    Captions.ChannelCaptions[1] = pCaption;
    Captions.BinChannelCaptions[0] = QStringLiteral("Temp-bin");
    Captions.BinChannelCaptions[1] = QStringLiteral("Press-bin");
}

void WriteGpsDabHeader(TextWriter& F, bool Reconversion, const TDataFileFormatSettings& Formats) {
    F.writeLine(DataFileTags::RawDateTime.opening() + presentTime());
    writeCommonHeader(F, Formats);
    F.writeLine(DataFileTags::ChannelLinePrefix(1) + QStringLiteral("\tTemperature\tTemp\t") +
                QString::number(headerDecimals(TempUnitSetting.Decimals)) + QStringLiteral("\t1"));
    F.writeLine(DataFileTags::ChannelLinePrefix(2) + QStringLiteral("\tPressure\tPress\t") +
                QString::number(headerDecimals(PressUnitSetting.Decimals)) + QStringLiteral("\t1"));
    F.writeLine(Reconversion ? DataFileTags::Reconversion.line(u"1") : DataFileTags::Reconversion.line(u"0"));
}

namespace {} // namespace

// Loads five constants each for temperature, pressure and reference temperature from the chosen
// source into State. An empty image returns false without a message from here; a set that fails to
// copy is reported with a message that depends on the source.
bool CheckGpsCalibration(TConversionState& State) {
    const uint8_t source = PassSettings().CalibSource;
    const std::span<const uint8_t> image = CalibSourceImage(source);
    if (image.empty())
        return false;
    const TRec& rec = LoggerTypeTable[KvoGPSNr];
    // All three sets are copied before any is judged, because the messages below depend on which
    // of them failed.
    const bool tOk = CopyImageConstants(source, rec.TCalReg, 5, State.TempCoeffs);
    const bool pOk = CopyImageConstants(source, rec.PCalReg, 5, State.PressCoeffs);
    const bool rOk = CopyImageConstants(source, rec.TiCalReg, 5, State.PressTrefCoeffs);
    const QString name = CalibSourceName(source);
    // With the RBD file as source, any bad set gives the same message. For other sources, bad
    // pressure or reference constants lead to advice to restore them from the RBD file, which
    // would make no sense here.
    if (source == CalibSourceRbd) {
        if (!(tOk && pOk && rOk)) {
            showError(QStringLiteral("Conversion Error"),
                      QStringLiteral("The calibration constants in the RBD file\rare erronous. Terminating "
                                     "conversion"));
            return false;
        }
    } else if (!tOk) {
        showError(QStringLiteral("Conversion Error"), QStringLiteral("The calibration constants in the ") +
                                                          name +
                                                          QStringLiteral(" file\rare erronous. Terminating "
                                                                         "conversion"));
        return false;
    } else if (!pOk || !rOk) {
        showError(QStringLiteral("Error in ") + name,
                  QStringLiteral("The Pressure or Temp.Ref. calibration constants are corrupted\rPlease use "
                                 "your RBD file to\rrestore the original constants"));
        return false;
    }
    QString text;
    // Called once all three sets are in State; the text it fills is not used here.
    ReadTrefText(State, text);
    return true;
}

// Returns true only after the files were committed. Each earlier exit leaves the results without
// their valid mark, and the out-of-range records in Oor may then be partly filled.
bool ConvertGpsData(const TRecorder& Recorder, const TConvertDataArgs& Args, TConversionOorRecords& Oor) {
    // Comes before the logger check, so that even an immediate failure does not leave the results
    // of the previous conversion in place.
    ResetConversionResults();
    if (!CurrentLogger)
        return false;
    // The conversion and its report read this copy, whatever changes the program's meanwhile.
    TConversionSettings settings = ConversionSettings();
    const TPassSettingsScope settingsScope(settings);
    TConversionOutputs::RemoveStaleTemporaries(Args.MeasurementFileName);
    const uint8_t firmware = CurrentLogger->Firmware;
    auto stateOwner = std::make_unique<TConversionState>();
    TConversionState& s = *stateOwner;

    ResetChannelStatistics();
    ResetOORCounters(Oor.TempOor);
    ResetOORCounters(Oor.PressOor);
    // These starting values must follow the resets above, which work on the same records.
    Oor.TempOor.Dv.LastGood = 1000;
    Oor.TempOor.Uv.LastGood = 15.0L;
    Oor.PressOor.Dv.LastGood = 1000;
    Oor.PressOor.Uv.LastGood = 10.0L;

    // A reconversion takes the limit source from the settings. A first conversion picks the best
    // one available: RBD limits, then RID limits, then full scale.
    if (Args.Reconversion) {
        s.PassDvSource = PassSettings().OorDvSource;
    } else {
        s.PassDvSource = PassSettings().OorRbdLimitsAvailable   ? DvSourceRbd
                         : PassSettings().OorRidLimitsAvailable ? DvSourceRid
                                                                : DvSourceFullScale;
        // The choice is stored in the program's settings as well as in this pass's copy; written
        // to the copy alone it would be lost when the pass ends.
        ConversionSettings().OorDvSource = PassSettings().OorDvSource = s.PassDvSource;
    }

    // Decodes the schedule before its start and delay are read below for the replay clock.
    DecodeMidSchedule(false);
    // A start whose date and time are both 0 counts as not given, and the decoded start is then
    // kept.
    if (Args.Reconversion &&
        (PassSettings().ReconvertStart.Date != 0 || PassSettings().ReconvertStart.Time != 0))
        SetStartFromDataHeader(PassSettings().ReconvertStart.Date + PassSettings().ReconvertStart.Time);
    ApplyDateTimeFormat();
    // A reconversion may replay the user's definition instead of the recorder's own program.
    const TGpsSchedule schedule =
        Args.Reconversion && !PassSettings().UseMidIntervals
            ? GpsScheduleFromDefinition(SequenceServices().CurrentSequenceDefinition(),
                                        SequenceServices().GpsSiInterval(), Recorder.MidImage)
            : GpsScheduleFromImage(Recorder.MidImage, firmware);

    // Checked before the outputs are set up, so bad constants end the run before any new file is
    // begun.
    if (!CheckGpsCalibration(s))
        return false;

    TConversionOutputs outputs(Args.MeasurementFileName, DataFileFormatSettings());
    const QString inputName =
        Args.SourceName.isEmpty() ? outputs.TargetName(QStringLiteral("DAD")) : Args.SourceName;
    // A raw file that is there but does not open has its own wording here.
    if (const QFileInfo info(inputName); !NothingAt(inputName)) {
        // Opened only to test access; the probe goes out of scope, and so closes, before
        // SetupDataFiles opens the input. A missing file skips this test and is left to
        // SetupDataFiles.
        QFile probe;
        if (QString reason; !OpenForReading(probe, inputName, reason)) {
            showError(info.suffix() + QStringLiteral("File handle error"),
                      inputName + QStringLiteral(" is beeing used (by another program)") + u'\r' +
                          QStringLiteral("Terminating conversion!"));
            return false;
        }
    }
    if (!outputs.SetupDataFiles(inputName))
        return false;
    TExtraFile gps{QStringLiteral("GPS"), {}, {}};
    TExtraFile pos{QStringLiteral("POS"), {}, {}};
    TExtraFile agf{QStringLiteral("AGF"), {}, {}};
    for (TExtraFile* f : {&gps, &pos, &agf})
        if (!openExtra(outputs, *f)) {
            // When the outputs are already discarded, the function returns without adding this
            // message.
            if (!outputs.Discarded())
                showError(QStringLiteral("File handle error"),
                          outputs.TargetName(f->Ext) +
                              QStringLiteral(" is beeing used (by another program)") + u'\r' +
                              QStringLiteral("Terminating conversion!"));
            return false;
        }

    // Needed before the layout, the rows and the range message below, which all take their
    // separators or date format from it.
    s.Time.Format = CopyDataFileFormat();
    const TDataFileFormatSettings formats = DataFileFormatSettings();
    WriteGpsDatHeader(*outputs.File(TOutputFile::Dat), s.Captions, Args.Reconversion, Args.TempOffsetOn,
                      Args.PressOffsetOn, formats);
    WriteGpsDabHeader(*outputs.File(TOutputFile::Dab), Args.Reconversion, formats);
    TextWriter& oorFile = *outputs.File(TOutputFile::Oor);
    WriteOorReportHeader(oorFile, outputs.TargetName(QStringLiteral("OOR")), s.PassDvSource,
                         TOorReportKind::Gps);

    TGpsLayout layout;
    layout.Separator = s.Time.Format.FieldSeparator;
    // The GPS files join date and time exactly when the data files do not split them into two
    // columns.
    layout.Joined = !DateTimeInTwoColumns(formats);
    layout.Format = SequenceServices().GpsCodeFormat();
    layout.DigitalFilter = ImageByte(Recorder.MidImage, DigitalFilterRegister).value_or(0);
    gps.Writer.writeLine(GpsFileHeader(layout));
    pos.Writer.writeLine(PosFileHeader(layout));
    agf.Writer.writeLine(AgfFileHeader(layout));

    TRecordContext ctx;
    ctx.Reconversion = Args.Reconversion;
    ctx.TempOffsetOn = Args.TempOffsetOn;
    ctx.PressOffsetOn = Args.PressOffsetOn;
    ctx.TempOor = &Oor.TempOor;
    ctx.PressOor = &Oor.PressOor;
    ctx.Recorder = &Recorder;
    ctx.Dat = outputs.File(TOutputFile::Dat);
    ctx.Dab = outputs.File(TOutputFile::Dab);
    TOorLineWriter oorLines(oorFile, s.Time);
    ctx.OorLines = &oorLines;
    TOorTally oorTally({&Oor.TempOor, &Oor.PressOor});
    ctx.OorTally = &oorTally;

    std::optional<std::pair<int32_t, int32_t>> range;
    uint32_t lastMeasurement = 0;
    if (Args.Reconversion && !PassSettings().ConvertRange.AllData) {
        // Rows before the first number are still read and converted, since the raw stream can only
        // be followed from its start. A reversed range such as 200 to 100 stops at 100 and keeps
        // no row.
        range = std::make_pair(PassSettings().ConvertRange.FromMeasurement,
                               PassSettings().ConvertRange.ToMeasurement);
        // At least 1, because 0 tells the replay to run to the end of the data. A last measurement
        // of 0 would otherwise read the whole file.
        lastMeasurement = uint32_t(std::max(PassSettings().ConvertRange.ToMeasurement, 1));
    }

    TGpsByteStream stream(outputs.Input(), outputs.File(TOutputFile::Dac), GpsBankSizes(firmware));
    TGpsWriterSink sink(s, ctx, stream, outputs.Input(), gps.Writer, pos.Writer, agf.Writer, layout, range);
    TGpsClock start;
    // The replay clock counts two-digit years, so 2024 becomes 24.
    start.Year = CurrentRecorder().MidSchedule.Start.Year % 100;
    start.Month = CurrentRecorder().MidSchedule.Start.Month;
    start.Day = CurrentRecorder().MidSchedule.Start.Day;
    start.Hour = CurrentRecorder().MidSchedule.Start.Hour;
    start.Minute = CurrentRecorder().MidSchedule.Start.Minute;
    start.Second = CurrentRecorder().MidSchedule.Start.Second;
    // A delay that is infinite, not a number, zero or negative counts as none; converting the
    // first two to an integer would be undefined. Fractions are cut off: 90.7 seconds gives 90.
    const int64_t offset = std::isfinite(double(CurrentRecorder().MidSchedule.StartDelay)) && CurrentRecorder().MidSchedule.StartDelay > 0
                               ? int64_t(CurrentRecorder().MidSchedule.StartDelay)
                               : 0;

    TGpsReplayResult replay;
    try {
        // Does the whole reading and writing of rows. It returns normally at the end of the data
        // or at the last wanted measurement; bad raw data and a cancel leave it as exceptions, and
        // only the former shows a message.
        replay = ReplayGpsProgram(schedule, firmware, start, offset, lastMeasurement, sink);
    } catch (const TRawDataError& e) {
        showError(QStringLiteral("Conversion Error"), e.text());
        return false;
    } catch (const TGpsCancelled&) {
        return false;
    }
    // The last listing line is usually not full, so it has to be written out before the files are
    // committed.
    stream.Finish();
    if (sink.LastMesNr() == 0) {
        outputs.ShowEmptyInputMessage();
        return false;
    }
    // A range that keeps no measurement would leave the earlier files with headers alone.
    if (sink.Saved() == 0) {
        TNoRowKept facts;
        // The window is filled in only when a range was set, so the message can name the limits
        // that excluded every row.
        if (range)
            facts.Window = {true, range->first, range->second};
        facts.LastMeasurement = int32_t(sink.LastMesNr());
        facts.InputName = inputName;
        ShowNoRowKept(facts, s.Time.Format.Settings);
        return false;
    }

    TConversionResults& results = ConversionResults();
    // The last slot and the slot one interval later come from the replay's result, not from the
    // last written row, so with a range they still describe where the reading stopped.
    results.LastConvertedTime = clockDateTime(replay.LastSlot);
    results.NextMeasurementTime = clockDateTime(replay.NextSlot);
    outputs.CloseInput();
    oorFile.writeLine(QStringLiteral("\t") + QString(60, u'-'));
    writeOorBlock(oorFile, QStringLiteral("\tTemperature OORS"), Oor.TempOor);
    oorFile.writeLine();
    writeOorBlock(oorFile, QStringLiteral("\tPressure OORS"), Oor.PressOor);
    // The totals add what was detected in both channels, whether or not it could be corrected.
    results.TotalDvOorCount = Oor.TempOor.Dv.Detected + Oor.PressOor.Dv.Detected;
    results.TotalUvOorCount = Oor.TempOor.Uv.Detected + Oor.PressOor.Uv.Detected;

    TChannelStatisticsSet& stats = ChannelStatistics();
    stats.ChannelCount = s.Captions.DatChannelCount;
    // Statistics channels start at 1 and captions at 0, so channel 2 takes caption 1, the
    // pressure.
    for (int k = 1; k <= 2 && k <= MaxStatisticsChannels; ++k) {
        stats.Channel[std::size_t(k)].Caption = s.Captions.ChannelCaptions[std::size_t(k - 1)];
        stats.Channel[std::size_t(k)].BinCaption = s.Captions.BinChannelCaptions[std::size_t(k - 1)];
    }
    FinishChannelStatistics();

    // Closed before the report and the commit, so that an error found on closing is known to the
    // outputs by then.
    for (TExtraFile* f : {&gps, &pos, &agf})
        closeExtra(outputs, *f);
    results.Reconversion = Args.Reconversion;
    results.DatFileName = outputs.TargetName(QStringLiteral("DAT"));
    results.InputName = inputName;
    results.PassDvSource = s.PassDvSource;
    // The number of the last triple read, not the number of rows kept: a range of 100 to 200 that
    // stops at 200 gives 200 read and 101 saved.
    results.MeasurementsRead = int32_t(sink.LastMesNr());
    results.MeasurementsConverted = int32_t(sink.LastMesNr());
    results.MeasurementsSaved = sink.Saved();
    results.ReferenceTemperature = s.ReferenceTemperature;
    results.Captions = s.Captions;
    // After a write error the report is skipped and control goes straight to the commit. A report
    // that fails ends the run with nothing committed.
    if (Args.WithReport && !outputs.WriteFailed() && !AddConversionReport(Recorder, outputs, results.DatFileName, Args, Oor))
        return false;
    if (!outputs.Commit())
        return false;
    // Set only after a successful commit and before the handoff, so the receiver finds complete
    // results and the .DAT file under its final name.
    results.Valid = true;
    // The handoff is optional; an empty one is skipped and the conversion still succeeds.
    if (const TGroupHandoff& handoff = ConversionGroupHandoff())
        handoff(results.DatFileName);
    return true;
}
