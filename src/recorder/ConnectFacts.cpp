/*
 * Gives the connection results their storage and start values: plain globals without a lock, false
 * or empty at program start, except the line break, a carriage return, and the defaults inside
 * RetrieveSwitches.
 */
#include "recorder/ConnectFacts.h"

QString FirmwareText;
QString ConnectionTimeText;
bool RestartConnect = false;
bool Type2LegacyWrite = false;
bool Type0FirmwareBand12 = false;
bool Type0FirmwareBand15 = false;
bool Type0Firmware13 = false;
bool Type2NewBoard = false;
bool MagBinTempCorrection = false;
bool AccBinTempCorrection = false;
bool CrcFailButReadsEqual = false;
bool MddFileFound = false;
bool DataInRecorder = false;
bool RecorderWasMeasuring = false;
bool DataAlreadyRetrieved = false;
bool NoDataToRetrieve = false;
bool RciWritten = false;
bool ReadBackCompareFailed = false;
bool RetrieveUserDefined = false;
bool WizardPortChosen = false;
QChar LineBreakChar = QChar(13);
TRetrieveSwitches RetrieveSwitches;
