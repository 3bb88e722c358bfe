#pragma once
// Opening a file with the sibling analysis program Vestrel: found through the value "Directory"
// of its per-user settings, or chosen by the user; a running instance (one listening on the
// local server "Vestrel") is handed the file, otherwise the program is started with it.
//
// The message to a running instance is one write: "Vestrel_Open", byte 0, the file name in
// Windows-1252 and byte 0.
#include <QByteArray>
#include <QString>
#include <functional>

inline constexpr const char* VestrelServerName = "Vestrel";

// The file name without its folder, upper-cased, is "VESTREL" or "VESTREL.EXE", and the file exists.
bool IsVestrelExe(const QString& FileName);

// Asks the user for the program (the "Buy Vestrel" form); returns the chosen file, empty on
// Cancel. The widget side registers it; without one nothing is asked.
using TVestrelLocator = std::function<QString()>;
void SetVestrelLocator(TVestrelLocator Locator);
void ResetVestrelLocator();

QByteArray VestrelOpenMessage(const QString& FileName);

class TOpenVt {
public:
    // Hands FileName to a running Vestrel or starts it with FileName; nothing when no program
    // is known and the user chooses none. A chosen program is stored as "Directory". Returns
    // the hand-off's codes (GroupUtils.h): sgSent; sgNotInstalled when no program was known or
    // chosen, sgStartFailed when it could not be started, sgSendFailed when the running one did
    // not take the file.
    static int OpenFile(const QString& FileName);
};
