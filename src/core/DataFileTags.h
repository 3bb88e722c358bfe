#pragma once
// The header of a data file (.DAT, .DAB, .TSD, .ROC, the channel, online and saved-window files):
// which lines belong to it, and the one table of the tags and labels its lines open with.

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>

// A header line starts with "#". A data row may hold "#" in a later field (a damaged value):
// it is still a row, so that it is refused or read as one rather than dropped unseen.
inline bool IsDataFileHeaderLine(QStringView Line) {
    return Line.startsWith(u'#');
}

// A header line opens with its tag, a TAB, its label and a TAB ("#1\tRecorder:\t"); the value
// follows. Readers look for the tag; some tags carry more than one label, by file kind.
struct TDataFileTag {
    QStringView Tag;
    QStringView Label;

    QString opening() const {
        QString s;
        s.reserve(Tag.size() + Label.size() + 2);
        s += Tag;
        s += u'\t';
        s += Label;
        s += u'\t';
        return s;
    }
    QString line(QStringView Value) const {
        QString s = opening();
        s += Value;
        return s;
    }
};

namespace DataFileTags {
inline constexpr TDataFileTag DateTime{u"#0", u"Date-time:"};    // converted files
inline constexpr TDataFileTag RawDateTime{u"#B", u"Date-time:"}; // raw-value files
inline constexpr TDataFileTag Created{u"#B", u"Created:"};       // a saved data table
inline constexpr TDataFileTag Recorder{u"#1", u"Recorder:"};
inline constexpr TDataFileTag FileType{u"#2", u"File type:"};
inline constexpr TDataFileTag DateAndTime{u"#2", u"Date & Time:"}; // a saved data table
inline constexpr TDataFileTag Columns{u"#3", u"Columns:"};
inline constexpr TDataFileTag Channels{u"#4", u"Channels:"};
inline constexpr TDataFileTag FieldSeparation{u"#5", u"Field separation:"};
inline constexpr TDataFileTag DecimalPoint{u"#6", u"Decimal point:"};
inline constexpr TDataFileTag DateDef{u"#7", u"Date def.:"};
inline constexpr TDataFileTag TimeDef{u"#8", u"Time def.:"};
inline constexpr TDataFileTag Reconversion{u"#11", u"Reconvertion:"};
inline constexpr TDataFileTag NoTemperatureCorrection{u"#12", u"No Temperature correction:"};
inline constexpr TDataFileTag PressureOffset{u"#13", u"Pressure offset correction:"};
inline constexpr TDataFileTag TemperatureReference{u"#15", u"Temperature Referance:"};
inline constexpr TDataFileTag FixedTemperatureReference{u"#15", u"Fixed Temperature Ref:"};
inline constexpr TDataFileTag PressureReference{u"#16", u"Pressure Referance:"};
inline constexpr TDataFileTag ConductivityOffset{u"#17", u"Conductivity offset correction:"};
inline constexpr TDataFileTag LineColour{u"#19", u"Line color:"};
inline constexpr TDataFileTag RateOfChange{u"#20", u"ROC:"};
inline constexpr TDataFileTag TemperatureOffset{u"#21", u"Temperature offset correction:"};
inline constexpr TDataFileTag ConductivityLinearCorrection{u"#26", u"Conductivity linear correction:"};
inline constexpr TDataFileTag SalinityLinearCorrection{u"#26", u"Salinity linear correction:"}; // .ROC
inline constexpr TDataFileTag PressureLinearCorrection{u"#27", u"Pressure linear correction:"};
inline constexpr TDataFileTag PressureLinearEstimation{u"#28",
                                                       u"Pressure Linear Estimation OutSide Cal. Range:"};
inline constexpr TDataFileTag PressureLinearCalcOcr{u"#28", u"Pressure Linear Calc OCR:"}; // .ROC
inline constexpr TDataFileTag TimeLinearCorrection{u"#29", u"Time linear correction:"};
inline constexpr TDataFileTag TrendType{u"#30", u"Trend Type Number:"};
inline constexpr TDataFileTag ConductivityLoad{u"#31", u"Conductivity load correction:"};
inline constexpr TDataFileTag LimitTempCorrection{u"#33", u"Limit Temp. Corr. OTCR:"};
inline constexpr TDataFileTag NoTempCorrection{u"#33", u"No Temp. Corr. OTCR:"};
inline constexpr TDataFileTag MsInterval{u"#33", u"MS interval"}; // heart-rate files
inline constexpr TDataFileTag HeartBurst{u"#34", u"Heart Burst"}; // heart-rate files
inline constexpr TDataFileTag Data{u"#D", u"Data:"};              // a saved data table
inline constexpr QStringView ChartSetup = u"##";                  // a saved table's chart lines

// The tags of the channel lines, channel k (1..9) at index k - 1.
inline constexpr std::array<QStringView, 9> ChannelTags{u"#9",  u"#10", u"#14", u"#18", u"#22",
                                                        u"#23", u"#24", u"#25", u"#32"};

// "#9\tChannel 1:", the channel line's tag and label (K 1..9).
inline QString ChannelLinePrefix(int K) {
    return ChannelTags[static_cast<std::size_t>(K - 1)].toString() + QStringLiteral("\tChannel ") +
           QString::number(K) + u':';
}
} // namespace DataFileTags
