/*
 * Turns one record of a sound recorder into its line in each of the two data files, and its
 * recordings into sound files. ConvertSoundRecord stamps the measurement, converts the pressure
 * where the record has one, and calls recordings(), which reads the status bytes and samples that
 * come next in the raw stream. TSoundWriter does that reading and writes the files, filling the
 * summary in State as it goes. The sum of the status results comes back as the sound column, which
 * soundLine writes after temperature and pressure. Running out of raw data sets the shared
 * StopFlag, which ends the pass, while file failures leave by exception.
 */
#include "conversion/SoundRecords.h"

#include "conversion/ConversionOutputs.h"
#include "conversion/RawReader.h"
#include "conversion/RecordLines.h"
#include "conversion/SensorLines.h"
#include "conversion/TempPressureRecords.h"
#include "conversion/UnitConversions.h"
#include "core/CurrentLogger.h"
#include "core/DecimalText.h"
#include "core/MB.h"
#include "core/Statistics.h"
#include "core/VornMessage.h"
#include "recorder/MemoryImages.h"
#include "platform/AppError.h"
#include "platform/DateTime.h"
#include "recorder/Recorder.h"
#include "core/ImageBytes.h"
#include "core/UnitSettings.h"
#include "core/LoggerType.h"
#include "platform/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

using namespace sensorlines;

namespace {

// Tied to the next constant: 400 bytes are 80 groups of five, and each group gives four samples,
// so 320. readSamples stops by bytes while the file headers state this count, so the two must
// change together.
constexpr int SamplesPerRecording = 320;
constexpr int BytesPerRecording = 400;

// A recording that follows the first one. Kind also numbers the sample file and, less one, picks
// the slot in the summary.
struct TRecordingKind {
    int Kind;
    uint8_t Code;    // valid status of the sonic recorder
    const char* Key; // its SSD line
    const char* Label;
};

// In the order the recordings follow each other in the raw data, because recordings() reads them
// in table order. Kind 1 is not listed: its valid code depends on the recorder and OpenSsd writes
// its line.
constexpr TRecordingKind LaterKinds[] = {
    {2, 102, "#S0", "Fish sound recording LC:"},
    {3, 103, "#T0", "Vessel recording LC:"},
    {4, 104, "#Q0", "Sonar sound LC:"},
};

// The recordings of one measurement: the open SSD file and the state of the reading.
class TSoundWriter {
public:
    // Keeps references only, so State, Rec and what Ctx points to must outlive the writer.
    // Sensors, its Reader and Recorder are dereferenced here and must not be null.
    TSoundWriter(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx)
        : state_(State), rec_(Rec), s_(*Ctx.Sensors), reader_(*Ctx.Sensors->Reader), recorder_(*Ctx.Recorder) {}

    // False at the end of the raw data (the pass ends its loop).
    bool ReadStatusByte(uint8_t& Status) {
        // The counters below move only after a byte was really read, so the listed position is
        // that of this byte.
        if (reader_.AtEnd() || !reader_.ReadRawByte(Status)) {
            end();
            return false;
        }
        TRawReaderState& raw = state_.RawReader;
        ++raw.RawByteCount;
        ++raw.DacBytePosition;
        // The group's listing line, then the measurement's status line opens.
        reader_.WriteDacLine(raw.DacLine);
        char text[64];
        char* p = text;
        *p++ = '\t';
        p = decimaltext::WriteRight(p, rec_.MeasurementNumber, 7);
        *p++ = ' ';
        p = decimaltext::WriteRight(p, raw.DacBytePosition, 7);
        *p++ = ' ';
        p = decimaltext::WriteRight(p, Status, 3);
        reader_.WriteDacEncoded(std::string_view(text, static_cast<std::size_t>(p - text)));
        // Emptied because readSamples writes whatever DacLine holds; text left here would be
        // listed a second time.
        raw.DacLine.resize(0);
        return true;
    }

    // Creates the folder and the SSD file with its header. A folder or file that cannot be
    // made ends the pass (AppError, or TPassAbandoned after the output set's own box); so does
    // a link or anything but a folder at the folder's name, which would take the files elsewhere.
    void OpenSsd(bool Yelka, uint8_t Status) {
        const QFileInfo data(s_.MeasurementFileName);
        folder_ = QDir(data.absolutePath()).filePath(SoundFilesFolder());
        // Both <serial> and its SSD are the program's own folders: a commit never goes
        // through a link at either.
        for (const QString& made : {QFileInfo(folder_).absolutePath(), folder_}) {
            // The outer folder comes first in the list, so it exists by the time the inner one is
            // made.
            if (QString reason; !MakeFolder(made, reason))
                fail(QStringLiteral("Cannot create ") + made + QStringLiteral(": ") + reason);
        }
        // Measurement 12 of Tank.DAT gives 12_Tank.SSD.
        ssdName_ =
            QString::number(rec_.MeasurementNumber) + u'_' + data.completeBaseName() + QStringLiteral(".SSD");
        // Sets ssdTarget_ to the final path, which the #M0 line below then names instead of the
        // temporary being written.
        ssd_ = openFile(ssdName_, ssdTarget_);
        const QString tab(u'\t');
        const TMeasurementTimeState& t = state_.Time;
        // A middle image too short to hold this byte gives version 0 and does not stop the
        // conversion.
        const uint8_t version = ImageByte(recorder_.MidImage, 325).value_or(0);
        ssd_->writeLine(QStringLiteral("#M0\tFilename:\t") + ssdTarget_);
        // The conversion time as the data-file headers write theirs, not in the data lines' format.
        ssd_->writeLine(QStringLiteral("#M1\tTime of Conversion:\t") +
                        FormatDateTime(u"ddddd tt", Now(), FormatSettings::System()));
        ssd_->writeLine(QStringLiteral("#M2\tRecorder number:\t") + CurrentLogger->GetSerialText());
        ssd_->writeLine(QStringLiteral("#M3\tMeasurement sequence:\t") + recorder_.MidSequenceText);
        ssd_->writeLine(QStringLiteral("#M4\tMeasurement Number:\t") +
                        QString::number(rec_.MeasurementNumber));
        ssd_->writeLine(QStringLiteral("#M5\tMeasurement Time:\t") + t.DateText + u' ' + t.TimeText);
        ssd_->writeLine((Yelka ? QStringLiteral("#M6\tDSP Yelka Version Nr.:\t")
                               : QStringLiteral("#M6\tDSP Sonic Version Nr.:\t")) +
                        QString::number(version));
        ssd_->writeLine(QStringLiteral("#P0\t") +
                        (Yelka ? QStringLiteral("Yelka sound recording LC:")
                               : QStringLiteral("Internal sound recording LC:")) +
                        tab + QString::number(Status));

        // The summary lives in State and outlasts this writer. recordings() clears it before this
        // call, Recording adds its slots, and Close writes it out.
        TSscSummary& sum = state_.Sensors.Sound.Summary;
        sum.SetSerialText(CurrentLogger->GetSerialText());
        sum.SetSerialNumber(static_cast<uint16_t>(CurrentLogger->SerialNumber));
        sum.SetMeasurementNumber(rec_.MeasurementNumber);
        sum.SetTimeText(t.DateText + u' ' + t.TimeText);
        sum.SetProcessorVersion(version);
        sum.SetValid(true);
    }

    // Writes the status as read, also when it is not the valid code, so the file shows why a
    // recording counted as invalid.
    void WriteKindLine(const TRecordingKind& K, uint8_t Status) {
        if (ssd_)
            ssd_->writeLine(QString::fromLatin1(K.Key) + u'\t' + QString::fromLatin1(K.Label) + u'\t' +
                            QString::number(Status));
    }

    // One recording: its SFS file and its samples in both files.
    void Recording(int Kind) {
        // Built on the SSD name, which already starts with the measurement number: kind 2 of
        // 12_Tank.SSD gives 12_2_12_Tank.SFS.
        const QString name = QString::number(rec_.MeasurementNumber) + u'_' + QString::number(Kind) + u'_' +
                             QFileInfo(ssdName_).completeBaseName() + QStringLiteral(".SFS");
        QString target;
        std::unique_ptr<TextWriter> sfs = openFile(name, target);
        sfs->writeLine(QString::number(SamplesPerRecording));
        TSscSummary& sum = state_.Sensors.Sound.Summary;
        // Kinds count from 1, summary slots from 0.
        const int i = Kind - 1;
        // Taken from the target, so the summary names the file with its leading x when it got one.
        sum.SetFileName(i, QFileInfo(target).fileName());
        sum.SetSampleCount(i, SamplesPerRecording);
        sum.SetDivisor(i, static_cast<uint16_t>(Kind));
        // The sample file opens with the sample count, this text and an empty line; the samples
        // follow one to a line.
        sfs->writeLine(SoundDivisorText(Kind));
        sfs->writeLine();
        sum.SetEntryFlag(i, true);
        readSamples(*sfs);
        finish(*sfs, target);
    }

    bool Ended() const { return ended_; }

    // Closes the SSD file and writes the summary beside it.
    void Close() {
        // The SSD file is closed before the summary is written, and the reset makes a later
        // WriteKindLine do nothing.
        if (ssd_) {
            finish(*ssd_, ssdTarget_);
            ssd_.reset();
        }
        // Starts from the name without an x, so whether the summary needs one is decided for its
        // own target.
        const QString target =
            replaceableTarget(QFileInfo(ssdName_).completeBaseName() + QStringLiteral(".SSC"));
        const std::optional<QString> temporary = s_.Outputs->TemporaryForTarget(target);
        if (!temporary)
            throw TPassAbandoned{};
        // A temporary the pass renames at its commit, as the SSD and SFS files: written plainly,
        // no synchronised save of its own for every recording.
        QFile ssc;
        QString reason;
        const auto& bytes = state_.Sensors.Sound.Summary.Bytes;
        // The flush is part of the test because QFile buffers: a write can be accepted in full and
        // fail only when the buffer goes to disk.
        if (!OpenForWritingInPlace(ssc, *temporary, QIODevice::WriteOnly | QIODevice::Truncate, reason) ||
            ssc.write(reinterpret_cast<const char*>(bytes.data()), TSscSummary::RecordSize) !=
                TSscSummary::RecordSize ||
            !ssc.flush())
            fail(QStringLiteral("Cannot create ") + target);
    }

private:
    // Stops both the loops over this measurement's recordings, through ended_, and the pass
    // itself, through StopFlag where there is one.
    void end() {
        ended_ = true;
        if (s_.StopFlag)
            *s_.StopFlag = true;
    }
    // The pass cannot keep its sound files: it ends, and nothing of it is committed.
    [[noreturn]] static void fail(const QString& Text) { throw AppError(Text); }

    // Name in the folder, or its "x" name when that target cannot be replaced.
    QString replaceableTarget(const QString& Name) const {
        const QString target = QDir(folder_).filePath(Name);
        // Asked before anything is written, since the target is touched only when the pass renames
        // its temporaries, too late to choose another name.
        if (TConversionOutputs::CanReplace(target))
            return target;
        VornMessageBox(target + QStringLiteral(" is beeing used (by another program)") + u'\r' +
                           QStringLiteral("Adding X to filename"),
                       QStringLiteral("File handle error"), MB_ICONERROR);
        return QDir(folder_).filePath(u'x' + Name);
    }

    // A temporary for Name in the folder (Target: the file it becomes).
    std::unique_ptr<TextWriter> openFile(const QString& Name, QString& Target) {
        // Set before a temporary is asked for, so the error text and the caller name the final
        // file.
        Target = replaceableTarget(Name);
        // The output set has shown why and given up its files.
        const std::optional<QString> temporary = s_.Outputs->TemporaryForTarget(Target);
        if (!temporary)
            throw TPassAbandoned{};
        auto w = std::make_unique<TextWriter>();
        if (!w->open(*temporary))
            fail(QStringLiteral("Cannot create ") + Target);
        return w;
    }

    // Close reports whether the text was written. A failure is noted in the output set and not
    // thrown, so the reading of the raw data goes on.
    void finish(TextWriter& W, const QString& Target) {
        if (!W.close())
            s_.Outputs->SetWriteError(QStringLiteral("SSD"),
                                      QStringLiteral("Cannot write \"%1\"").arg(Target));
    }

    // Reads up to 80 groups and writes their samples to both files. When the data end early, the
    // samples read so far stay in the files and ended_ tells the caller.
    void readSamples(TextWriter& Sfs) {
        TRawReaderState& raw = state_.RawReader;
        int bytes = 0;
        int groups = 0;
        while (!ended_ && bytes < BytesPerRecording) {
            if (reader_.AtEnd() || !reader_.ReadRawGroup5(true)) {
                end();
            } else {
                bytes += 5;
                ++groups;
                const auto& b = raw.RawBytes;
                // The fifth byte carries the two high bits of all four samples, the first sample's
                // on top. Bytes 16, 32, 48, 64 and 27 (binary 00 01 10 11) give 16, 288, 560 and
                // 832; the range is 0 to 1023.
                const int samples[4] = {static_cast<int>((b[0] & 255) + ((b[4] >> 6) & 3) * 256),
                                        static_cast<int>((b[1] & 255) + ((b[4] >> 4) & 3) * 256),
                                        static_cast<int>((b[2] & 255) + ((b[4] >> 2) & 3) * 256),
                                        static_cast<int>((b[3] & 255) + (b[4] & 3) * 256)};
                for (const int v : samples) {
                    // At most four digits, and to_chars adds no terminating zero, so the length
                    // comes from the end pointer.
                    char text[8];
                    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
                    const std::string_view line(text, static_cast<std::size_t>(end - text));
                    if (ssd_)
                        ssd_->writeEncodedLine(line);
                    Sfs.writeEncodedLine(line);
                }
            }
            // Sends out the gathered listing text every ten groups and at the end of the data. The
            // last test holds from 395 bytes on, so it also fires after group 79, and group 80 is
            // then handled by itself.
            if (groups % 10 == 0 || ended_ || bytes >= BytesPerRecording - 5) {
                if (!raw.DacLine.isEmpty()) {
                    reader_.WriteDacLine(raw.DacLine);
                    raw.DacLine.resize(0);
                }
            }
        }
    }

    TConversionState& state_;
    TPassRecord& rec_;
    TSensorContext& s_;
    TRawReader& reader_;
    const TRecorder& recorder_;
    // Empty until OpenSsd, which must therefore run before Recording and Close.
    QString folder_;
    // Without a leading x even if the file got one; the names of the other sound files derive from
    // it.
    QString ssdName_;
    QString ssdTarget_;
    // Null before OpenSsd and after Close.
    std::unique_ptr<TextWriter> ssd_;
    bool ended_ = false;
};

// The recordings of the measurement; the sound column's number (none: the missing-value text).
std::optional<int> recordings(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx) {
    TSensorContext& s = *Ctx.Sensors;
    const bool yelka = s.Model == KvoYelkaNr;
    if (!yelka && s.Firmware == 8) {
        // The logic firmware stores a channel-flag byte in place of the recordings.
        if (!ReadChannelFlags(*s.Reader, State.RawReader, Rec)) {
            if (s.StopFlag)
                *s.StopFlag = true;
            return std::nullopt;
        }
        // Channels 1 to 8 become bits 0 to 7: channels 1 and 3 present give 1 + 4 = 5.
        int flags = 0;
        for (int k = 0; k < 8; ++k)
            if (Rec.LogicChannelPresent[static_cast<std::size_t>(k + 1)])
                flags |= 1 << k;
        return flags;
    }

    TSoundWriter w(State, Rec, Ctx);
    uint8_t status = 0;
    if (!w.ReadStatusByte(status))
        return -1;
    // With status 0 or 52 no samples are read and no sound file is made.
    if (status == 0)
        return -1;
    if (status == 52)
        return 0;
    // An invalid status lowers the sum, but the recording's bytes are still read, since they lie
    // before the next status byte. Statuses 101, 102, 103 and 7 give 1 + 1 + 1 - 10 = -7.
    int v = status == (yelka ? 201 : 101) ? 1 : -10;
    // Must come before OpenSsd, which starts filling the summary; otherwise slots of the previous
    // measurement would remain for recordings this one lacks.
    ClearSscSummary(State.Sensors.Sound.Summary);
    w.OpenSsd(yelka, status);
    w.Recording(1);
    // Yelka and firmware 6 and 7 have a single recording, so no further status byte may be taken
    // from the stream for them.
    if (w.Ended() || yelka || s.Firmware == 6 || s.Firmware == 7) {
        w.Close();
        return v;
    }
    for (const TRecordingKind& k : LaterKinds) {
        // Data ending here leave the sum as it stands: a valid first recording alone then gives 1.
        if (!w.ReadStatusByte(status))
            break;
        v += status == k.Code ? 1 : -10;
        w.WriteKindLine(k, status);
        w.Recording(k.Kind);
        if (w.Ended())
            break;
    }
    // Reached after a break as well, so the files of a measurement cut short are still closed and
    // get their summary.
    w.Close();
    return v;
}

// Writes something in either case, so the sound column keeps its place in the line.
void soundColumn(TMeasurementLine& Line, std::optional<int> Sound) {
    if (Sound)
        Line.Raw(*Sound);
    else
        Line.Missing();
}

// The lines of a measurement that is written; a full one (Full) also counts its temperature
// and pressure in the statistics.
void soundLine(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx, bool Full,
               std::optional<int> Sound) {
    // Outside the convert window nothing is written or counted here. The recordings have been read
    // by then, as they are an argument of this call, so the raw stream stays in step.
    if (!openLine(State, Rec, Ctx))
        return;
    if (Full) {
        tempOorLine(Rec, Ctx, Rec.T1);
        if (Ctx.OorLines && (Rec.P1.DvCode || Rec.P1.UvCode))
            Ctx.OorLines->WritePressOorLine(Rec.MeasurementNumber, Rec.P1.DvCode, Rec.P1.UvCode,
                                            Rec.P1.DvText, Rec.P1.UvValue,
                                            static_cast<uint16_t>(Rec.Pressure.CorrectedCode), Rec.P1.Value);
        addRow(Ctx.BpdSet, State, Rec,
               {static_cast<double>(Rec.Pressure.CorrectedCode),
                static_cast<double>(Rec.Pressure.CodeCorrection)});
    }
    ComposeDateTimeText(State.Time);
    const TDataFileFormat& f = format(State);
    // One line object serves both files: first the raw codes for Dab, then the values in the
    // chosen units for Dat, with the same columns in the same order.
    TMeasurementLine line(Rec, State.Time.DateTimeText, f.FieldSeparator, f.DecimalSeparator);
    if (Full) {
        line.Raw(Rec.T1.Raw);
        line.Raw(Rec.P1.Raw);
    } else {
        // Stand for temperature and pressure, which a sound-only record does not have.
        line.Missing(2);
    }
    soundColumn(line, Sound);
    line.Write(Ctx.Dab);
    if (Full) {
        line.Value(TempUnitSetting.Decimals, Rec.T1.Value);
        line.Value(PressUnitSetting.Decimals, Rec.P1.Value);
    } else {
        line.Missing(2);
    }
    soundColumn(line, Sound);
    line.Write(Ctx.Dat);
    if (Full) {
        // Channel 1 is temperature and channel 2 pressure. This comes after the window test, so
        // the statistics cover the written rows only.
        AccumulateChannelStatistics(1, Rec.T1.StatRaw, Rec.T1.StatValue);
        AccumulateChannelStatistics(2, Rec.P1.StatRaw, Rec.P1.StatValue);
    }
}

} // namespace

QString SoundDivisorText(int Kind) {
    // Keeps the division below from meeting zero or a negative kind.
    if (Kind < 1)
        Kind = 1;
    const double v = static_cast<double>(SamplesPerRecording) / Kind;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.14E", v);
    // "3.20000000000000E+02" -> " 3.20000000000000E+0002"
    QString text = QString::fromLatin1(buf);
    // The exponent is parsed and padded anew because printf gives it two digits here. Kind 3 is
    // 106.67, printed as 1.06666666666667E+02, and becomes 1.06666666666667E+0002 after the
    // leading blank.
    const int e = static_cast<int>(text.indexOf(u'E'));
    const QString mantissa = text.left(e);
    const QChar sign = text.at(e + 1);
    const int exponent = text.mid(e + 2).toInt();
    return u' ' + mantissa + u'E' + sign + QStringLiteral("%1").arg(exponent, 4, 10, QChar(u'0'));
}

// Handles three shapes of record: sound only, temperature and pressure only, or both. They differ
// in what is converted, in the sound column and in how the interval counter moves; EndRecord
// closes each of them.
void ConvertSoundRecord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx) {
    TMeasurementTimeState& t = State.Time;
    if (Rec.SoundOnlyRecord) {
        BeginMeasurement(State, Rec);
        soundLine(State, Rec, Ctx, false, recordings(State, Rec, Ctx));
        ++t.IntervalSampleCounter;
        EndRecord(Rec);
        return;
    }
    // Corrects the pressure with T1, which must already be converted when this function is called.
    ConvertPressureSample(State, Rec, Ctx, Rec.P1.Raw, Rec.T1.CorrValue, Rec.TempOutsideCalRange1, Rec.P1);
    BeginMeasurement(State, Rec);
    if (Rec.TPOnlySoundRecord) {
        // No recordings follow such a record, so nothing is read from the stream and the sound
        // column gets the missing-value text.
        soundLine(State, Rec, Ctx, true, std::nullopt);
        // A measurement whose stamping switched the interval is not counted.
        if (!t.IntervalSwitched)
            ++t.IntervalSampleCounter;
    } else {
        soundLine(State, Rec, Ctx, true, recordings(State, Rec, Ctx));
        // A record with both parts starts the count afresh, whether or not its recordings were
        // valid.
        t.IntervalSampleCounter = 0;
    }
    EndRecord(Rec);
}
