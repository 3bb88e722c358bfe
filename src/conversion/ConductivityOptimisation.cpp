/*
 * Calibrates conductivity sensors: a run reads an item list, turns each item's salinometer
 * readings into reference conductivities, and relates them to the averaged recorder codes by a
 * polynomial. Each item passes through its stages in order, and the stage files (.SCA, .SCO, .SCI)
 * are written along the way, so a failure leaves the earlier ones behind. A fitting run stores its
 * polynomial as .SCK; a checking run reads the .S11 instead and measures its errors on the same
 * points. WriteNewRbdFiles is a separate, later step that patches the .SCK coefficients into
 * copies of recorder images, so a fitting run must come first.
 */
#include "conversion/ConductivityOptimisation.h"

#include "conversion/LeastSquares.h"
#include "conversion/UnitConversions.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "platform/TextFile.h"
#include "platform/FileAccess.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Scale between the conductivity ratio R and a conductivity: ConductivityFromSalinity solves for R
// and multiplies by this at the end.
constexpr Extended StandardConductivity = 42.914L;
constexpr int SkippedListLines = 12;
constexpr int CoefficientBytes = 120;
constexpr int RbdCoefficientPosition = 530; // 1-based
// 529 bytes before the block plus its 120 make 649, the smallest image into which all coefficients
// fit.
constexpr int RbdMinimumSize = RbdCoefficientPosition - 1 + CoefficientBytes;
// Bounds for the counts an .SCD announces and its codes (16-bit recorder codes): far above any
// calibration run, low enough that a garbled file cannot make the fit take all memory.
constexpr int MaxPoints = 1000;
constexpr int MaxReadings = 1000;
constexpr int MaxCode = 65535;
// Limits the total after densifying, which the limits above do not: 1000 points alternating
// between 65535 and 0 have 500 falls of 1310 extra points each, 656000 in all.
constexpr std::size_t MaxDensePoints = 100000;

// The 1978 scale's terms in Rt (no pressure), and its derivative in Rt.
constexpr std::array<Extended, 6> A{0.0080L, -0.1692L, 25.3851L, 14.0941L, -7.0261L, 2.7081L};
constexpr std::array<Extended, 6> B{0.0005L, -0.0056L, -0.0066L, -0.0375L, 0.0636L, -0.0144L};
constexpr Extended K = 0.0162L;
constexpr std::array<Extended, 5> C{0.6766097L, 2.00564e-2L, 1.104259e-4L, -6.9698e-7L, 1.0031e-9L};

// Weight of the B terms. It is 0 at 15 degrees, where they drop out, and about 8.606 at 25 (10 /
// 1.162).
Extended temperatureFactor(Extended T) {
    const Extended dt = T - 15;
    return dt / (1 + K * dt);
}

// Sums powers of the square root of Rt. The A terms add up to 35 and the B terms to 0, so Rt = 1
// gives salinity 35 at 15 degrees and at 25 alike.
Extended salinityOfRt(Extended Rt, Extended T) {
    // Written as a negation so that NaN is caught together with negative ratios, before the square
    // root.
    if (!(Rt >= 0))
        return 0;
    const Extended root = std::sqrt(Rt);
    Extended sumA = 0, sumB = 0, power = 1;
    for (std::size_t i = 0; i < A.size(); ++i) {
        sumA += A[i] * power;
        sumB += B[i] * power;
        power *= root;
    }
    return sumA + temperatureFactor(T) * sumB;
}

// d S / d Rt: sum of (i / 2) a_i Rt^(i/2 - 1), likewise b with the temperature factor.
Extended salinitySlopeOfRt(Extended Rt, Extended T) {
    const Extended root = std::sqrt(Rt);
    // Avoids dividing by zero below; a negative or NaN Rt ends here too. ConductivityFromSalinity
    // takes the slope 0 as the sign to give up.
    if (!(root > 0))
        return 0;
    Extended sumA = 0, sumB = 0;
    Extended power = 1 / root; // Rt^(-1/2)
    // Starts at 1 because the constant term has no derivative; the power for i = 1 is therefore
    // Rt^(-1/2), for i = 2 it is 1.
    for (std::size_t i = 1; i < A.size(); ++i) {
        sumA += Extended(i) / 2 * A[i] * power;
        sumB += Extended(i) / 2 * B[i] * power;
        power *= root;
    }
    return sumA + temperatureFactor(T) * sumB;
}

// Conductivity of standard seawater at T relative to that at 15 degrees, without pressure: the
// polynomial gives 1 at T = 15. Dividing R by it yields Rt.
Extended rtOfT(Extended T) {
    return C[0] + C[1] * T + C[2] * T * T + C[3] * T * T * T + C[4] * T * T * T * T;
}

// Takes a 1-based line number, so callers holding a list index add 1. As it does not return, the
// code after a failed check may rely on the checked condition.
[[noreturn]] void lineError(const QString& file, qint64 line, const QString& what) {
    throw AppError(file + QStringLiteral(" line ") + QString::number(line) + QStringLiteral(": ") + what);
}

// Refusing NaN and infinity matters beyond the arithmetic: ReadScdFile uses NaN to mark a point
// whose reference has not been read.
bool readNumber(const QString& text, Extended& out) {
    return TryStrToFloat(text.trimmed(), out) && std::isfinite(out);
}

QStringList readLines(const QString& file) {
    TextReader in;
    if (!in.open(file))
        throw AppError(in.errorText());
    QStringList lines;
    QString line;
    while (in.readLine(line))
        lines.append(line);
    // The loop ends on a failed read as well as at the end of the file; the error text tells them
    // apart, so a partly read file is not taken for a whole one.
    if (!in.errorText().isEmpty())
        throw AppError(in.errorText());
    return lines;
}

void writeText(const QString& file, const QStringList& lines) {
    TextWriter out;
    if (!out.open(file, TextWriter::Mode::Atomic))
        throw AppError(out.errorText());
    for (const QString& l : lines)
        out.writeLine(l);
    // A failure reported at closing counts as a failed write, so callers go on to the next stage
    // only after a successful close.
    if (!out.close())
        throw AppError(out.errorText());
}

// The tab follows every value, so the lines of the stage files end in a tab as well.
QString fixed5(Extended v) {
    return FloatToStrFixed(0, 5, v, u'.') + u'\t';
}

QString folderOf(const QString& file) {
    return QFileInfo(file).absolutePath();
}

// Item files lie beside the list. The .DAT name is the chart's own file name; the other files of
// the item are derived by exchanging its extension.
QString itemBase(const QString& listFile, const TCalibrationItem& item) {
    return folderOf(listFile) + u'/' + item.Name + QStringLiteral(".DAT");
}

} // namespace

// --- Salinity -----------------------------------------------------------------------------------

Extended SalinityFromReading(Extended T, Extended Reading) {
    // The reading is twice the ratio Rt, hence the halving: a reading of 2 gives Rt = 1 and
    // salinity 35.
    const Extended s = salinityOfRt(Reading / 2, T);
    // Has to precede the clamp, which would pass a NaN through unchanged.
    if (!std::isfinite(s))
        return 0;
    return std::clamp<Extended>(s, 0, 100);
}

// Inverts the salinity formula by Newton's method, starting from R = S / 35 and stopping when the
// salinity matches within 1e-7. S = 35 starts at R = 1, and a match there returns 42.914. S = 0
// starts at R = 0, where the slope is 0, so it either matches at once or fails. The result is
// nullopt for non-finite input, a zero or non-finite slope, a non-finite R, or no match after 1001
// evaluations.
std::optional<Extended> ConductivityFromSalinity(Extended T, Extended S) {
    const Extended rt = rtOfT(T);
    if (!std::isfinite(S) || !std::isfinite(T) || rt == 0)
        return std::nullopt;
    Extended R = S / 35;
    for (int step = 0; step <= 1000; ++step) {
        const Extended s = PracticalSalinity(false, 0, 15, T, R);
        if (std::fabs(s - S) < 1e-7L)
            return R * StandardConductivity;
        // Chain rule: the slope is known in Rt = R / rt, while the iteration runs in R, so the
        // derivative is divided by rt once more.
        const Extended slope = salinitySlopeOfRt(R / rt, T) / rt;
        if (!(slope != 0) || !std::isfinite(slope))
            return std::nullopt;
        // If the step makes R / rt negative, the next pass gets the slope 0 and gives up unless
        // its salinity already matches.
        R += (S - s) / slope;
        if (!std::isfinite(R))
            return std::nullopt;
    }
    return std::nullopt;
}

// --- Files ---------------------------------------------------------------------------------------

TCalibrations ReadCalibrationList(const QString& ListFile) {
    const QStringList lines = readLines(ListFile);
    TCalibrations items;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (qsizetype i = SkippedListLines; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const qint64 lineNr = i + 1;
        TCalibrationItem item;
        // The code and the name stand in fixed columns, counted from 0: the code at 3 and 4, the
        // name at 7 to 14. A line that is blank or too short yields an empty code and is skipped,
        // not reported.
        item.Code = line.mid(3, 2).trimmed();
        if (item.Code.isEmpty())
            continue;
        item.Name = line.mid(7, 8).trimmed();
        // The name becomes part of file paths in itemBase, so separators and ".." are refused
        // here, before any path is built from it.
        if (item.Name.isEmpty() || item.Name.contains(u'/') || item.Name.contains(u'\\') ||
            item.Name.contains(u".."))
            lineError(ListFile, lineNr, QStringLiteral("no item name"));
        // From column 15 on the fields are separated by blanks, not by position. Fields after the
        // seventh are ignored.
        const QStringList fields = line.mid(15).split(blanks, Qt::SkipEmptyParts);
        if (fields.size() < 7)
            lineError(ListFile, lineNr, QStringLiteral("three integers and four numbers expected"));
        for (int k = 0; k < 3; ++k) {
            bool ok = false;
            const uint v = fields[k].toUInt(&ok);
            // The upper limit is what fits in uint16_t, so the cast below loses nothing.
            if (!ok || v > 0xFFFF)
                lineError(ListFile, lineNr,
                          QStringLiteral("\"") + fields[k] + QStringLiteral("\" is no integer"));
            item.Integers[std::size_t(k)] = static_cast<uint16_t>(v);
        }
        for (int k = 0; k < 4; ++k) {
            if (!readNumber(fields[3 + k], item.Numbers[std::size_t(k)]))
                lineError(ListFile, lineNr,
                          QStringLiteral("\"") + fields[3 + k] + QStringLiteral("\" is no number"));
        }
        bool ok = false;
        // The serial number is read from the last four characters of the name: "AB1234" gives
        // 1234, while "AB-12" gives 0, because "B-12" is no number. It later selects the recorder
        // image in WriteNewRbdFiles.
        const uint serial = item.Name.right(4).toUInt(&ok);
        item.Serial = ok && serial <= 0xFFFF ? static_cast<uint16_t>(serial) : 0;
        items.push_back(std::move(item));
    }
    return items;
}

TSalinityConversions ReadScdFile(const QString& FileName) {
    const QStringList lines = readLines(FileName);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    TSalinityConversions scd;
    if (lines.isEmpty())
        lineError(FileName, 1, QStringLiteral("the counts are missing"));
    const QStringList counts = lines[0].split(blanks, Qt::SkipEmptyParts);
    bool okP = false, okR = false;
    // With fewer than two fields both flags stay false, and the check below reports the line.
    if (counts.size() >= 2) {
        scd.Points = counts[0].toInt(&okP);
        scd.Readings = counts[1].toInt(&okR);
    }
    if (!okP || !okR || scd.Points < 1 || scd.Points > MaxPoints || scd.Readings < 1 ||
        scd.Readings > MaxReadings)
        lineError(FileName, 1, QStringLiteral("point and reading counts expected"));
    // NaN stands for "no reading 1 yet" and is looked for after the last line.
    scd.Reference.assign(std::size_t(scd.Points), std::numeric_limits<Extended>::quiet_NaN());
    scd.Codes.assign(std::size_t(scd.Points), {});
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        const QStringList f = lines[i].split(blanks, Qt::SkipEmptyParts);
        bool okPoint = false, okReading = false, okCode = false;
        Extended value = 0;
        // Further fields after the fourth are accepted and ignored.
        if (f.size() < 4)
            lineError(FileName, i + 1, QStringLiteral("point, reading, value and code expected"));
        const int point = f[0].toInt(&okPoint);
        const int reading = f[1].toInt(&okReading);
        const int code = f[3].toInt(&okCode);
        if (!okPoint || !okReading || !okCode || !readNumber(f[2], value))
            lineError(FileName, i + 1, QStringLiteral("point, reading, value and code expected"));
        if (point < 1 || point > scd.Points || reading < 1 || reading > scd.Readings)
            lineError(FileName, i + 1, QStringLiteral("point or reading beyond the counts"));
        if (code < 0 || code > MaxCode)
            lineError(FileName, i + 1, QStringLiteral("code outside 0..65535"));
        // Counts the codes already stored, not the reading numbers: a repeated reading number
        // takes up one more place. Fewer readings than announced are accepted.
        if (scd.Codes[std::size_t(point - 1)].size() >= std::size_t(scd.Readings))
            lineError(FileName, i + 1, QStringLiteral("more readings than the count"));
        // A point's reference comes from its reading 1; the value on the other lines must be a
        // valid number but is dropped. If reading 1 occurs twice, the later value stays.
        if (reading == 1)
            scd.Reference[std::size_t(point - 1)] = value;
        scd.Codes[std::size_t(point - 1)].push_back(code);
    }
    // Passing this check also means that each point has at least one code, since the line that
    // sets the reference stores its code too. RobustMean thus gets no empty list from runItem.
    for (int p = 0; p < scd.Points; ++p) {
        if (std::isnan(scd.Reference[std::size_t(p)]))
            throw AppError(FileName + QStringLiteral(": point ") + QString::number(p + 1) +
                           QStringLiteral(" has no reading 1"));
    }
    return scd;
}

TScsValues ReadScsFile(const QString& FileName) {
    const QStringList lines = readLines(FileName);
    const QString dashes(79, u'-');
    // The whole line must equal the 79 dashes; the first such line counts.
    const qsizetype at = lines.indexOf(dashes);
    if (at < 0)
        throw AppError(FileName + QStringLiteral(": no line of 79 dashes"));
    std::array<Extended, 3> v{};
    for (int k = 0; k < 3; ++k) {
        // The line directly after the dashes is skipped: with the dashes at index 4, the numbers
        // are taken from indices 6, 7 and 8.
        const qsizetype i = at + 2 + k;
        if (i >= lines.size() || !readNumber(lines[i].mid(28), v[std::size_t(k)]))
            lineError(FileName, i + 1, QStringLiteral("a label of 28 characters and a number expected"));
    }
    return {v[0], v[1], v[2]};
}

TCalibCoeffs ReadCoefficientFile(const QString& FileName) {
    QFile f;
    if (QString reason; !OpenForReading(f, FileName, reason))
        throw AppError(QStringLiteral("Cannot read \"%1\": %2").arg(FileName, reason));
    const QByteArray bytes = f.read(CoefficientBytes);
    TCalibCoeffs c{};
    // Reads whole 10-byte numbers as far as the file goes; the remaining coefficients stay 0. A
    // file of 45 bytes gives four coefficients, and its last 5 bytes are ignored.
    for (int i = 0; i < 12 && (i + 1) * 10 <= bytes.size(); ++i) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData()) + i * 10;
        const std::optional<Extended> v = DecodeExtended10(std::span<const uint8_t>(p, 10));
        if (!v)
            throw AppError(FileName + QStringLiteral(": coefficient ") + QString::number(i) +
                           QStringLiteral(" is no number"));
        c[std::size_t(i)] = *v;
    }
    return c;
}

// --- Steps -------------------------------------------------------------------------------------

Extended RobustMean(const std::vector<Extended>& Codes) {
    // An empty list gives NaN, which also avoids the division by zero below.
    if (Codes.empty())
        return std::numeric_limits<Extended>::quiet_NaN();
    Extended sum = 0;
    for (const Extended c : Codes)
        sum += c;
    const Extended mean = sum / Extended(Codes.size());
    Extended squares = 0;
    for (const Extended c : Codes)
        squares += (c - mean) * (c - mean);
    // Divides by the number of codes, not by one less, so a single code gives 0 and no division by
    // zero.
    const Extended sd = std::sqrt(squares / Extended(Codes.size()));
    Extended kept = 0;
    int count = 0;
    for (const Extended c : Codes) {
        // Drops codes more than one standard deviation from the mean. For 10, 10, 10, 10, 60 the
        // mean is 20 and the deviation 20, so 0 to 40 is kept and the result is 10. The bounds are
        // inclusive, so that equal codes, with a deviation of 0, all stay.
        if (c >= mean - sd && c <= mean + sd) {
            kept += c;
            ++count;
        }
    }
    // Some code always lies within one deviation mathematically; the plain mean covers the case
    // that rounding leaves none.
    return count > 0 ? kept / count : mean;
}

// Fills the gaps between neighbouring points by linear interpolation, so that the fit gets points
// along the whole code range. The points must come in falling code order for this: a pair with
// equal or rising codes gets nothing in between.
std::vector<TCalibrationPoint> Densify(const std::vector<TCalibrationPoint>& Points) {
    std::vector<TCalibrationPoint> out;
    for (std::size_t i = 0; i < Points.size(); ++i) {
        if (i > 0) {
            const TCalibrationPoint& a = Points[i - 1];
            const TCalibrationPoint& b = Points[i];
            const Extended fall = a.Code - b.Code;
            if (fall > 0) {
                // Adding 1 to n below keeps the spacing under 50. A fall from 1000 to 880 gives n
                // = 2 and step 40, hence the extra codes 960 and 920; a fall of exactly 100 gives
                // n = 2 and step 33.3.
                const int n = static_cast<int>(std::floor(fall / 50));
                const Extended step = fall / (n + 1);
                for (int k = 1; k <= n; ++k) {
                    const Extended code = a.Code - k * step;
                    const Extended cond =
                        a.Conductivity + (b.Conductivity - a.Conductivity) * (a.Code - code) / fall;
                    out.push_back({code, cond});
                }
            }
        }
        // Each given point is added unchanged after the extra ones leading to it, so the output
        // keeps the input order.
        out.push_back(Points[i]);
    }
    return out;
}

QString ScientificText(Extended Value) {
    // Infinity and NaN print without an exponent, and the splitting below depends on finding the
    // "e".
    if (!std::isfinite(Value))
        return FloatToStrGeneral(Value);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17Le", Value);
    // "1.23456789012345678e+03" -> "1.23456789012345678E+0003"
    QString s = QString::fromLatin1(buf);
    const qsizetype e = s.indexOf(u'e');
    const QString mantissa = s.left(e);
    const QChar sign = s[e + 1];
    const int exponent = s.mid(e + 2).toInt();
    return mantissa + u'E' + sign + QStringLiteral("%1").arg(exponent, 4, 10, QChar(u'0'));
}

namespace {

// One item of a run; returns its report, its chart table.
TOptimizationReport runItem(const QString& listFile, const TCalibrationItem& item, int degree, bool optimise,
                            std::shared_ptr<TData>& chart) {
    const QString base = itemBase(listFile, item);
    // The .SCD and .SCS are inputs and must exist beside the list; a missing one ends the run with
    // an AppError.
    const TSalinityConversions scd = ReadScdFile(WithExtension(base, QStringLiteral(".SCD")));

    // 1. Averaged codes.
    std::vector<Extended> codes;
    QStringList sca;
    for (int p = 0; p < scd.Points; ++p) {
        codes.push_back(RobustMean(scd.Codes[std::size_t(p)]));
        sca.append(fixed5(scd.Reference[std::size_t(p)]) + fixed5(codes.back()));
    }
    writeText(WithExtension(base, QStringLiteral(".SCA")), sca);

    // 2. Reference conductivities.
    const TScsValues scs = ReadScsFile(WithExtension(base, QStringLiteral(".SCS")));
    std::vector<TCalibrationPoint> points;
    QStringList sco;
    for (int p = 0; p < scd.Points; ++p) {
        // Two temperatures are involved: the salinometer's turns the reading into a salinity, and
        // the one of the conductivity measurement turns that salinity into the conductivity to
        // expect there.
        const Extended s = SalinityFromReading(scs.SalinometerTemperature, scd.Reference[std::size_t(p)]);
        const std::optional<Extended> c = ConductivityFromSalinity(scs.ConductivityTemperature, s);
        if (!c)
            throw AppError(QStringLiteral("Item ") + item.Name + QStringLiteral(" point ") +
                           QString::number(p + 1) + QStringLiteral(": no conductivity for salinity ") +
                           FloatToStrGeneral(s));
        points.push_back({codes[std::size_t(p)], *c});
        sco.append(fixed5(*c) + fixed5(codes[std::size_t(p)]));
    }
    writeText(WithExtension(base, QStringLiteral(".SCO")), sco);

    // 3. Densified points.
    std::size_t denseCount = points.size();
    // Repeats the count used in Densify, so the limit is checked before any of the extra points
    // are created. The two formulas must be changed together.
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Extended fall = points[i - 1].Code - points[i].Code;
        if (fall > 0)
            denseCount += static_cast<std::size_t>(std::floor(fall / 50));
    }
    if (denseCount > MaxDensePoints)
        throw AppError(QStringLiteral("Item ") + item.Name + QStringLiteral(": ") +
                       QString::number(denseCount) + QStringLiteral(" points after densifying, at most ") +
                       QString::number(MaxDensePoints));
    const std::vector<TCalibrationPoint> dense = Densify(points);
    QStringList sci;
    for (const TCalibrationPoint& p : dense)
        sci.append(fixed5(p.Conductivity) + fixed5(p.Code));
    writeText(WithExtension(base, QStringLiteral(".SCI")), sci);

    // 4. The polynomial: fitted, or the one in use.
    TCalibCoeffs coeffs{};
    if (optimise) {
        TExtendedVector x, y, fit;
        for (const TCalibrationPoint& p : dense) {
            x.push_back(p.Code);
            y.push_back(p.Conductivity);
        }
        Extended r = 0;
        // Fits conductivity as a function of code. The fourth argument is the number of
        // coefficients, so degree 3 asks for four.
        PolyFit(x, y, int(x.size()), degree + 1, fit, r);
        std::vector<uint8_t> bytes;
        for (std::size_t i = 0; i < coeffs.size(); ++i) {
            // Coefficients above the fitted degree are stored as 0, which keeps the .SCK at its
            // full 120 bytes for any degree.
            coeffs[i] = i < fit.size() ? fit[i] : 0;
            const auto e = EncodeExtended10(coeffs[i]);
            bytes.insert(bytes.end(), e.begin(), e.end());
        }
        QString error;
        if (!WriteFileAtomically(WithExtension(base, QStringLiteral(".SCK")), bytes, &error))
            throw AppError(error);
    } else {
        coeffs = ReadCoefficientFile(WithExtension(base, QStringLiteral(".S11")));
    }

    // 5. Errors at the densified points.
    chart = std::make_shared<TData>();
    chart->AddChartLine(item.Name, QString());
    // Without a current logger the type is entered as 0, so a run does not need one.
    chart->AddRecorderLine(0, CurrentLogger ? int(CurrentLogger->GetLoggerType()) : 0, item.Serial);
    chart->AddAxisLine(0, QStringLiteral("Conductivity"), ChannelColor(0), false);
    chart->AddAxisLine(1, QStringLiteral("Diff"), ChannelColor(1), false);
    chart->AddSeriesLine(0, QStringLiteral("Conductivity Ref"), ChannelColor(0), 0, QStringLiteral("CondRef"),
                         3);
    chart->AddSeriesLine(1, QStringLiteral("Conductivity SCK"), ChannelColor(2), 0, QStringLiteral("CondSCK"),
                         3);
    chart->AddSeriesLine(2, QStringLiteral("Diff"), ChannelColor(1), 1, QStringLiteral("Diff"), 3);
    chart->SetChannelCount(3);
    chart->SetCapacity(int(dense.size()));
    TOptimizationReport report;
    report.Name = item.Name;
    for (std::size_t k = 0; k < dense.size(); ++k) {
        Extended fitted = coeffs[0];
        Extended power = 1;
        // Builds the powers of the code step by step. Terms above the degree are left out, so with
        // a polynomial read from the .S11 the degree decides how much of it is checked.
        for (int i = 1; i <= degree && i < int(coeffs.size()); ++i) {
            power *= dense[k].Code;
            fitted += coeffs[std::size_t(i)] * power;
        }
        const Extended diff = fitted - dense[k].Conductivity;
        const std::optional<double> values[] = {double(dense[k].Conductivity), double(fitted), double(diff)};
        // The points have no time of their own; row number and time are both the 1-based position,
        // giving the chart an evenly spaced axis.
        chart->AddRow(uint32_t(k + 1), values, TDateTime(k + 1));
        // The strict comparison keeps the first of several equal errors.
        if (std::fabs(diff) > report.MaxError) {
            report.MaxError = std::fabs(diff);
            report.AtConductivity = dense[k].Conductivity;
        }
    }
    const TDataFileFormat format = CopyDataFileFormat();
    chart->FileName = base;
    if (!chart->SaveToFile(QString(format.FieldSeparator), format.Settings))
        throw AppError(chart->errorText());

    // 6. The coefficients and the largest error.
    QStringList sk;
    for (int i = 0; i <= degree && i < int(coeffs.size()); ++i)
        sk.append(QStringLiteral("C") + QString::number(i) + QStringLiteral(" = ") +
                  ScientificText(coeffs[std::size_t(i)]));
    sk.append(QString());
    sk.append(QStringLiteral("Max error = ") + ScientificText(report.MaxError) + QStringLiteral(" at ") +
              ScientificText(report.AtConductivity));
    // Fitting and checking write to different extensions, so one does not overwrite the other's
    // result.
    writeText(WithExtension(base, optimise ? QStringLiteral(".SKT") : QStringLiteral(".SKO")), sk);
    return report;
}

} // namespace

std::optional<TOptimisationRun> RunConductivityOptimisation(const QString& ListFile, int Degree,
                                                            bool Optimise, const TProgressHook& Hook) {
    // Degree 11 needs all twelve coefficients of TCalibCoeffs; a higher one would have no place
    // for its terms.
    if (Degree < 1 || Degree > 11)
        throw AppError(QStringLiteral("Degree ") + QString::number(Degree) +
                       QStringLiteral(" outside 1..11"));
    const TCalibrations items = ReadCalibrationList(ListFile);
    TOptimisationRun run;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Called before each item with the number already finished. A false return cancels the
        // run: the caller gets nullopt and no report file is written, but the files of the
        // finished items remain. An exception from an item also ends the whole run.
        if (Hook && !Hook(qint64(i), qint64(items.size())))
            return std::nullopt;
        std::shared_ptr<TData> chart;
        run.Reports.push_back(runItem(ListFile, items[i], Degree, Optimise, chart));
        run.Charts.push_back(std::move(chart));
    }
    // Sorts the reports from the smallest error to the largest, with ties in list order. The
    // charts stay in list order, so an index into Reports does not address the matching chart; go
    // by the item name.
    std::stable_sort(
        run.Reports.begin(), run.Reports.end(),
        [](const TOptimizationReport& a, const TOptimizationReport& b) { return a.MaxError < b.MaxError; });
    run.ReportFile = WithExtension(ListFile, Optimise ? QStringLiteral("._KT") : QStringLiteral("._KO"));
    QStringList lines{run.ReportFile, QString(), QStringLiteral("Item nr.\tMax Cond (abs)\t@Cond")};
    for (const TOptimizationReport& r : run.Reports)
        lines.append(r.Name + u'\t' + FloatToStrFixed(6, 1, r.MaxError, u'.') + u'\t' +
                     FloatToStrFixed(6, 1, r.AtConductivity, u'.'));
    writeText(run.ReportFile, lines);
    return run;
}

// Writes each item's coefficients into a copy of its recorder image: the source in RBD is read,
// the result goes to RBD_New under the same name. A failure inside the loop's try block is noted
// for that item and the others go on, unlike in RunConductivityOptimisation.
TNewRbdRun WriteNewRbdFiles(const QString& ListFile, TLoggerType Model) {
    const TCalibrations items = ReadCalibrationList(ListFile);
    const QString folder = folderOf(ListFile);
    // The run's own folder: a link in its place would take the new images somewhere else.
    if (QString reason; !MakeFolder(folder + QStringLiteral("/RBD_New"), reason))
        throw AppError(QStringLiteral("Cannot create ") + folder + QStringLiteral("/RBD_New: ") + reason);
    TNewRbdRun run;
    for (const TCalibrationItem& item : items) {
        const QString name = TCurrentLogger::MakeRecorderName(Model, item.Serial) + QStringLiteral(".RBD");
        try {
            const TCalibCoeffs c =
                ReadCoefficientFile(WithExtension(itemBase(ListFile, item), QStringLiteral(".SCK")));
            const QString source = folder + QStringLiteral("/RBD/") + name;
            QFile in;
            if (QString reason; !OpenForReading(in, source, reason))
                throw AppError(QStringLiteral("Cannot read \"%1\": %2").arg(source, reason));
            QByteArray image = in.readAll();
            // Must come before the copying, which writes at fixed positions without looking at the
            // size.
            if (image.size() < RbdMinimumSize)
                throw AppError(source + QStringLiteral(": ") + QString::number(image.size()) +
                               QStringLiteral(" bytes, at least ") + QString::number(RbdMinimumSize) +
                               QStringLiteral(" expected"));
            for (int i = 0; i < 12; ++i) {
                const auto e = EncodeExtended10(c[std::size_t(i)]);
                // Coefficient 0 goes to offsets 529 to 538 and the last one to 639 to 648; all
                // other bytes keep their values.
                std::copy(e.begin(), e.end(), image.begin() + (RbdCoefficientPosition - 1) + i * 10);
            }
            QString error;
            const auto* p = reinterpret_cast<const uint8_t*>(image.constData());
            if (!WriteFileAtomically(folder + QStringLiteral("/RBD_New/") + name,
                                     std::span<const uint8_t>(p, std::size_t(image.size())), &error))
                throw AppError(error);
            run.Written.append(name);
        } catch (const std::exception& e) {
            // AppError carries its message as a QString; other exceptions offer plain bytes, which
            // are decoded in the local encoding.
            const auto* app = dynamic_cast<const AppError*>(&e);
            run.Failures.append(item.Name + QStringLiteral(": ") +
                                (app ? app->text() : QString::fromLocal8Bit(e.what())));
        }
    }
    // Appends to the full list name instead of exchanging the extension. The summary names the
    // images written; failures are handed to the caller in the result.
    run.SummaryFile = ListFile + QStringLiteral(".txt");
    QStringList lines{run.SummaryFile, QString()};
    lines.append(run.Written);
    writeText(run.SummaryFile, lines);
    return run;
}
