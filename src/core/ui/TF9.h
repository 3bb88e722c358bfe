#pragma once
// The production log menu item.
#include <QString>

class QAction;
class QMenu;

class TF9 {
public:
    TF9() = delete;
    // In production mode adds "F9 Log File (LF9)" to the main window's "Log Files" menu and
    // returns it; otherwise adds nothing and returns nullptr.
    static QAction* AddMenuItem(QMenu* LogFiles);
    // Opens "<short code of the current model>.LF9" of the program folder in the text viewer.
    static void LF9Click();
    // The file LF9Click opens.
    static QString LogFileName();
};
