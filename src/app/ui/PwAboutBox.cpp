/*
 * Builds on the general about box and sets the note text that names this edition's data and
 * recorders.
 */
#include "app/ui/PwAboutBox.h"

TPwAboutForm::TPwAboutForm(const QString& ProductName, const QString& VersionText, QMenu* HelpMenu, QWidget* parent)
    : TAboutForm(ProductName, VersionText, HelpMenu, parent) {
    setNoteText(QStringLiteral("Temperature and pasteurisation data from Kvo Brivo PU recorders"));
}
