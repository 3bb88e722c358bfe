/*
 * Builds a plain-text report by appending to the caller's byte array. WriteSystemInfo runs three
 * section writers in a fixed order, and they put their text out through WriteLine, which does the
 * encoding and the line ends. The class holds no state: the values are read from the program's
 * globals and from Qt at the moment of the call.
 */
#include "services/SystemInfo.h"

#include "core/CurrentLogger.h"
#include "core/DataFolders.h"
#include "core/EditionNames.h"
#include "core/GlobalVariables.h"
#include "core/LoggerType.h"
#include "core/VornUtils.h"
#include "link/Com4.h"
#include "platform/Cp1252.h"
#include "recorder/Recorder.h"

#include <QDir>
#include <QSerialPortInfo>
#include <QSysInfo>

void TPrintDebug::WriteLine(QByteArray& Stream, const QString& Text) {
    // Converted line by line, so the stream holds single-byte Windows-1252 text and the CR LF can
    // be added as raw bytes.
    Stream += Cp1252::fromUnicode(Text);
    Stream += "\r\n";
}

void TPrintDebug::WriteApplicationSettings(QByteArray& Stream) {
    WriteLine(Stream, QStringLiteral("[Application Settings]"));
    WriteLine(Stream, QStringLiteral("Application: ") + EditionName(EditionIndex));
    WriteLine(Stream, QStringLiteral("Version: ") + GetFileVersionText());
    WriteLine(Stream, QStringLiteral("COM: ") + Form2.ComPortNumber);
    WriteLine(Stream, QStringLiteral("CurrentDir: ") + QDir::toNativeSeparators(QDir::currentPath()));
    WriteLine(Stream, QStringLiteral("TypePath: ") + QDir::toNativeSeparators(TypeDataDir));
    WriteLine(Stream, QStringLiteral("DataPath: ") + QDir::toNativeSeparators(DataFolders().GetDataPath()));
    // The null test comes first, so having no logger reads as FALSE.
    WriteLine(Stream, CurrentLogger && CurrentLogger->UserDirectory() ? QStringLiteral("UserDef: TRUE")
                                                                      : QStringLiteral("UserDef: FALSE"));
    WriteLine(Stream, QString());
}

void TPrintDebug::WriteLoggerSettings(QByteArray& Stream) {
    WriteLine(Stream, QStringLiteral("[Logger Settings]"));
    // The label is written even without a logger and just has nothing after it, so the section
    // keeps the same lines in both cases.
    WriteLine(Stream, QStringLiteral("Type: ") +
                          (CurrentLogger ? LoggerTypeTable[CurrentLogger->GetLoggerType()].DisplayName : QString()));
    WriteLine(Stream, QStringLiteral("Recorder: ") + (CurrentLogger ? CurrentLogger->RecorderName : QString()));
    WriteLine(Stream, QStringLiteral("Sequence: ") + (CurrentLogger ? QString::number(CurrentLogger->SequenceNumber) : QString()));
    WriteLine(Stream, CurrentRecorder().RecorderOnline ? QStringLiteral("Online: TRUE") : QStringLiteral("Online: FALSE"));
    WriteLine(Stream, QString());
}

void TPrintDebug::WriteOperatingSystem(QByteArray& Stream) {
    WriteLine(Stream, QStringLiteral("[Operating System]"));
    // WordSize is that of the running program, so a 32-bit build on a 64-bit system is recognised
    // by the CPU name, such as "x86_64" or "arm64".
    WriteLine(Stream, QSysInfo::WordSize == 64 || QSysInfo::currentCpuArchitecture().contains(QStringLiteral("64"))
                          ? QStringLiteral("64 bit OS")
                          : QStringLiteral("32 bit OS"));
    // The kernel's type and version stand in for the platform id and version numbers.
    const QStringList version = QSysInfo::kernelVersion().split(u'.');
    WriteLine(Stream, QStringLiteral("Win32Platform: ") + QSysInfo::kernelType());
    // value() returns an empty string for an index that does not exist: "10.0.19045" fills all
    // three lines, while "6.1" leaves the build number empty.
    WriteLine(Stream, QStringLiteral("Win32MajorVersion: ") + version.value(0));
    WriteLine(Stream, QStringLiteral("Win32MinorVersion: ") + version.value(1));
    WriteLine(Stream, QStringLiteral("Win32BuildNumber: ") + version.value(2));
    WriteLine(Stream, QStringLiteral("Win32CSDVersion: ") + QSysInfo::prettyProductName());
    // One unlabelled line for each serial port: its name, a tab and its system path.
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
        WriteLine(Stream, port.portName() + u'\t' + port.systemLocation());
    WriteLine(Stream, QString());
}

void TPrintDebug::WriteSystemInfo(QByteArray& Stream) {
    WriteApplicationSettings(Stream);
    WriteLoggerSettings(Stream);
    WriteOperatingSystem(Stream);
}
