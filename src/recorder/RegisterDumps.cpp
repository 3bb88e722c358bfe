/*
 * Turns a recorder's stored memory images into text listings with one line per register, and
 * compares two ID images byte by byte. A writer checks that a recorder is selected, builds the
 * name table, loads the image into a shared buffer, collects the lines and hands them to
 * WriteLinesAtomically. The order matters: the name builders throw without a current recorder, and
 * the line formatters read whatever the last load left in MedImage or IoBuffer.
 */
#include "recorder/RegisterDumps.h"

#include "core/CurrentLogger.h"
#include "link/Com4.h"
#include "recorder/ImageLoad.h"
#include "recorder/RegisterNames.h"
#include "platform/AppError.h"
#include "platform/DateTime.h"
#include "platform/TextFile.h"
#include "recorder/Recorder.h"
#include "core/ImageBytes.h"
#include "core/LoggerType.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>


namespace {

// Shared by the writers and not reset when one begins, so it is meaningful right after a writer
// has returned false.
QString lastError;

const QString kDashes27 = QStringLiteral("   ---------------------------");
const QString kFormFeed = QStringLiteral("\f");

// An out-of-range register gives an empty name, so a short table leaves a gap in the listing
// instead of failing. The sign is tested before the cast because a negative number would become a
// huge index.
QString name(const TRegisterNames& names, int reg) {
    return reg >= 0 && static_cast<std::size_t>(reg) < names.size() ? names[static_cast<std::size_t>(reg)]
                                                                    : QString();
}

// A register the image does not hold reads as 0 and looks like a stored zero, so the loops that
// list registers stay within the loaded length.
int byteAt(std::span<const uint8_t> image, int reg) {
    return ImageByte(image, reg).value_or(0);
}

// "   r" and the blanks that bring the name to its column.
QString numberColumn(int reg, int blanks) {
    return QStringLiteral("   ") + QString::number(reg) + QString(blanks, u' ');
}

// One digit plus four blanks and two digits plus three blanks both put the name after 8
// characters. Three-digit registers also get three blanks, so from 100 on the name starts one
// column further right.
QString idRegisterLine(const TRegisterNames& names, std::span<const uint8_t> image, int reg) {
    return numberColumn(reg, reg < 10 ? 4 : 3) + name(names, reg) + QStringLiteral("    ") +
           QString::number(byteAt(image, reg));
}

QString fullPath(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

QString nowText() {
    return FormatDateTime(u"ddddd tt", Now(), FormatSettings::System());
}

bool haveRecorder() {
    if (CurrentLogger)
        return true;
    lastError = QStringLiteral("No recorder model selected");
    return false;
}

// Loads into MedImage and replaces the image loaded before it. When the loader gives no text, a
// general one with the path is put in, so a failure reported from here has a cause to show.
bool loadIdImage(const QString& imagePath) {
    if (LoadRegisterImage(imagePath))
        return true;
    lastError = ImageLoadErrorText();
    if (lastError.isEmpty())
        lastError = QStringLiteral("Cannot load \"%1\"").arg(imagePath);
    return false;
}

// Registers the last ID-type load put into MedImage.
int loadedIdLength(const TRegisterNames& names) {
    // Entry 0 is not a register, hence the minus ones: a table of 320 names covers registers 1 to
    // 319. The shortest of loaded length, name table and image decides.
    const int n = std::min<int>(CurrentRecorder().RegisterImageLength, static_cast<int>(names.size()) - 1);
    // The inner max keeps the upper bound at 0 for an empty image, because std::clamp needs an
    // upper bound that is not below the lower one.
    return std::clamp(n, 0, std::max(0, static_cast<int>(CurrentRecorder().MedImage.size()) - 1));
}

// The .MET/.MDR/.RDR body: from the column header down to the form feed.
void appendIdRegisters(QStringList& lines, const TRegisterNames& names, int count) {
    lines << QStringLiteral("   Reg.   Function    Value") << kDashes27;
    for (int r = 1; r <= count; ++r)
        lines << idRegisterLine(names, CurrentRecorder().MedImage, r);
    lines << kDashes27 << kFormFeed;
}

// The ID-type dump of one image file: .MET and .MDR.
bool writeIdDump(const QString& FileName, const QString& imageExt, const QString& dumpExt) {
    if (!haveRecorder())
        return false;
    const TRegisterNames names = BuildIdRegisterNames();
    if (!loadIdImage(ReplaceFileExt(FileName, imageExt)))
        return false;
    const QString dumpPath = ReplaceFileExt(FileName, dumpExt);
    // The head shows the absolute path of the dump itself, not of the image it was made from.
    QStringList lines{QString(), QString(), QStringLiteral("   Filename: ") + fullPath(dumpPath),
                      QString(), QString(), QString()};
    appendIdRegisters(lines, names, loadedIdLength(names));
    if (!WriteLinesAtomically(dumpPath, lines, lastError))
        return false;
    ClearRegisterNames();
    return true;
}

// Both ends belong to the range; a last below first makes it empty.
struct RegRange {
    int first;
    int last;
};

// The registers the .MED/.MDD comparison looks at, in the order they are listed. The battery,
// start, sequence-number, status, address and counter registers and the CRC are left out.
std::vector<RegRange> comparedRanges(int model, uint8_t firmware) {
    // When OldRidLayoutGroupIndex gives no index the result is false, and the longer of the two
    // ranges is taken.
    auto oldLayout = [model] {
        const auto index = OldRidLayoutGroupIndex(static_cast<TLoggerType>(model));
        return index && CurrentRecorder().OldRidLayoutFlags[static_cast<std::size_t>(*index)];
    };
    std::vector<RegRange> ranges{{1, 15}};
    if (LoggerMoorlinLayout[model])
        ranges.push_back({54, 56});
    // Last register of the block that starts at 61. A model outside the box family keeps 80,
    // except 25, 31 and 32, which go to 132.
    int e = 80;
    if (LoggerBoxFamily[model])
        e = model == 7 ? 160 : (model == 13 || model == 21) ? 139 : 132;
    else if (model == 25 || model == 31 || model == 32)
        e = 132;
    ranges.push_back({61, e});
    // Registers 165 to 171 are SI_ITCV to SI_N1 in the ID names of model 7; GPSMC and GOODC at 161
    // to 164 stay out of the comparison.
    if (model == 7)
        ranges.push_back({165, 171});

    // A model without a case below keeps this empty range: the comparison loop would start at 0,
    // which is already above -1, and makes no pass.
    RegRange last{0, -1};
    switch (model) {
    case 0:
    case 8:
    case 23:
    case 24:
    case 26:
    case 27:
    case 28:
    case 29:
    case 33:
    case 34:
        last = {90, 149};
        break;
    case 1:
    case 30:
    case 35:
        // The names that furtherSteps gives model 1 from firmware 2 on, and models 30 and 35, also
        // end at register 475.
        last = {90, model == 1 && firmware == 1 ? 397 : 475};
        break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 13:
    case 15:
    case 16:
    case 21:
    case 22:
        last = {140, 319};
        break;
    case 6:
    case 10:
        last = {140, oldLayout() ? 475 : 731};
        break;
    case 7:
        last = {194, 399};
        break;
    case 9:
    case 14:
        last = {140, 349};
        break;
    case 11:
    case 12:
    case 17:
    case 18:
        last = {140, 575};
        break;
    case 19:
        last = {140, oldLayout() ? 575 : 831};
        break;
    case 20:
        last = {140, 1022};
        break;
    case 25:
    case 31:
        last = {140, 1156};
        break;
    case 32:
        last = {140, 1024};
        break;
    default:
        break;
    }
    ranges.push_back(last);
    return ranges;
}

// Keeps one name column for up to three digits: 3 + 1 + 6, 3 + 2 + 5 and 3 + 3 + 4 each give 10
// characters before the name.
QString mrtRegisterLine(const TRegisterNames& names, int reg) {
    const int blanks = reg < 10 ? 6 : reg < 100 ? 5 : 4;
    return numberColumn(reg, blanks) + name(names, reg) + QStringLiteral("    ") +
           QString::number(byteAt(Form2.IoBuffer, reg));
}

} // namespace

QString ReplaceFileExt(const QString& FileName, const QString& Ext) {
    // A dot counts as the start of an extension when it stands after the last path separator. In
    // "run.1/log" the dot is at 3 and the slash at 5, so ".MET" is appended and gives
    // "run.1/log.MET". Without a dot both searches give -1 and the extension is appended too.
    const qsizetype dot = FileName.lastIndexOf(u'.');
    const qsizetype sep = std::max(FileName.lastIndexOf(u'/'), FileName.lastIndexOf(u'\\'));
    return (dot > sep ? FileName.left(dot) : FileName) + Ext;
}

QString RegisterDumpErrorText() {
    return lastError;
}

bool WriteMetFile(const QString& FileName) {
    return writeIdDump(FileName, QStringLiteral(".MED"), QStringLiteral(".MET"));
}

bool WriteMdrFile(const QString& FileName) {
    return writeIdDump(FileName, QStringLiteral(".MDD"), QStringLiteral(".MDR"));
}

bool WriteRdrFile(const QString& FileName, uint16_t SequenceNumber, bool Started) {
    if (!haveRecorder())
        return false;
    const TRegisterNames names = BuildIdRegisterNames();
    if (!loadIdImage(ReplaceFileExt(FileName, QStringLiteral(".RDD"))))
        return false;
    const QString dumpPath = ReplaceFileExt(FileName, QStringLiteral(".RDR"));
    QStringList lines{QString(), QString(), QStringLiteral("   Filename: ") + fullPath(dumpPath)};
    // A start prints the sequence number even when it is 0; otherwise 0 leaves that line out and
    // the head is one line shorter.
    if (Started) {
        lines << QStringLiteral("   Sequence number: ") + QString::number(SequenceNumber)
              << QStringLiteral("   SNMS Time: ") + nowText();
    } else {
        if (SequenceNumber > 0)
            lines << QStringLiteral("   Last known sequence number: ") + QString::number(SequenceNumber);
        lines << QStringLiteral("   Creation Time: ") + nowText();
    }
    lines << QString() << QString();
    appendIdRegisters(lines, names, loadedIdLength(names));
    if (!WriteLinesAtomically(dumpPath, lines, lastError))
        return false;
    ClearRegisterNames();
    return true;
}

bool WriteDmdFile(const QString& FileName) {
    // Reset ahead of the first possible failure, so a comparison that cannot be made does not
    // leave the count of an earlier one.
    CurrentRecorder().MedMddMismatchCount = 0;
    if (!haveRecorder())
        return false;
    const TRegisterNames names = BuildIdRegisterNames();
    // Both loads go through MedImage, so the .MDD is loaded first and copied away before the .MED
    // replaces it. Swapping the loads would exchange the MED and MDD columns.
    if (!loadIdImage(ReplaceFileExt(FileName, QStringLiteral(".MDD"))))
        return false;
    // The loader leaves zeros beyond the registers the file held, so this is registers 1..N.
    CurrentRecorder().MddImage = CurrentRecorder().MedImage;
    if (!loadIdImage(ReplaceFileExt(FileName, QStringLiteral(".MED"))))
        return false;

    const int model = CurrentLogger->GetLoggerType();
    std::vector<std::pair<int, std::pair<int, int>>> differences; // register, (MED, MDD)
    for (const RegRange& range : comparedRanges(model, CurrentLogger->Firmware))
        for (int r = range.first; r <= range.last; ++r) {
            // A register missing from either image is passed over and not counted, which lets a
            // range run past the end of a shorter image.
            const auto med = ImageByte(CurrentRecorder().MedImage, r);
            const auto mdd = ImageByte(CurrentRecorder().MddImage, r);
            if (med && mdd && *med != *mdd)
                differences.push_back({r, {*med, *mdd}});
        }
    // Set before the dump is written, so the count stands even when writing fails.
    CurrentRecorder().MedMddMismatchCount = static_cast<uint16_t>(differences.size());
    if (differences.empty())
        return true;

    const QString dumpPath = ReplaceFileExt(FileName, QStringLiteral(".DMD"));
    QStringList lines{QString(),
                      QString(),
                      QStringLiteral("   Filename: ") + fullPath(dumpPath),
                      QString(),
                      QString(),
                      QString(),
                      QStringLiteral("   Error Reg.   Function    MED   MDD"),
                      QStringLiteral("   ----------------------------------")};
    for (const auto& [r, values] : differences)
        lines << numberColumn(r, r < 10 ? 4 : 3) + name(names, r) + QStringLiteral("    ") +
                     QString::number(values.first) + QStringLiteral("    ") + QString::number(values.second);
    lines << kDashes27 << QStringLiteral("   Number of Errors: ") + QString::number(differences.size())
          << kFormFeed;
    if (!WriteLinesAtomically(dumpPath, lines, lastError))
        return false;
    ClearRegisterNames();
    return true;
}

bool WriteMrtFile(const QString& FileName) {
    if (!haveRecorder())
        return false;
    const TRegisterNames names = BuildRamRegisterNames();
    const QString imagePath = ReplaceFileExt(FileName, QStringLiteral(".MRD"));
    if (!LoadRamImage(imagePath)) {
        lastError = ImageLoadErrorText();
        if (lastError.isEmpty())
            lastError = QStringLiteral("Cannot load \"%1\"").arg(imagePath);
        return false;
    }
    const int model = CurrentLogger->GetLoggerType();
    // Only what the file held: bytes past its end would be left over from an earlier command.
    const int count = std::clamp(std::min<int>(CurrentRecorder().RamImageLength, static_cast<int>(names.size()) - 1), 0,
                                 std::max(0, static_cast<int>(Form2.IoBuffer.size()) - 1));
    // The seven models listed have RAM maps of their own. In the map bankedRam builds for the
    // others, register 128 opens the second group of names and 239 the third.
    const bool banked = !(model == 23 || model == 26 || model == 29 || model == 33 || model == 34 ||
                          model == 25 || model == 31);

    const QString dumpPath = ReplaceFileExt(FileName, QStringLiteral(".MRT"));
    QStringList lines{QString(), QString(), QStringLiteral("   Filename: ") + fullPath(dumpPath), QString(),
                      QString(), QString(), QStringLiteral("   Reg.   Function    Value"),        kDashes27};
    const QString separator = QStringLiteral("   - - - - - - - - - - - - - -");
    for (int r = 1; r <= count; ++r) {
        if (banked && r == 128)
            lines << QStringLiteral("   - - - - - BANK 1 - - - - - - - - -");
        if (banked && r == 239)
            lines << QStringLiteral("   - - - - - BANK 2 - - - - - - - - -");
        lines << mrtRegisterLine(names, r);
        // The rule comes after the register's own line: after 31 it sets off FLAGX at 32, after
        // 158 S_ITC at 159, and after 269 the first MT value at 270.
        if (banked && (r == 31 || r == 67 || r == 158 || r == 269))
            lines << separator;
    }
    lines << kDashes27;
    const bool written = WriteLinesAtomically(dumpPath, lines, lastError);
    // The lines already hold their text and names is a separate copy, so the shared table can go
    // whether or not the write succeeded.
    ClearRegisterNames();
    return written;
}
