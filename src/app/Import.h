#pragma once
// "Import Data File": converted data files from anywhere opened in a chart, each remembered in
// the recent-imports list ("LI" items).
#include <QString>
#include <QStringList>
#include <functional>

// Replaces the open dialog of the import (tests script it); none: the window's dialog.
using TImportFileChooser =
    std::function<QStringList(const QString& Title, const QString& Filter, const QString& StartFolder)>;
void SetImportFileChooser(TImportFileChooser Chooser);
const TImportFileChooser& ImportFileChooser();

// What the import asks of the main window (GUI thread).
class IImportView {
public:
    virtual ~IImportView() = default;
    // The open dialog with multiple selection; the chosen files, first one first, or none.
    virtual QStringList ChooseImportFiles(const QString& Title, const QString& Filter, const QString& StartFolder) = 0;
    // The recent-imports list takes File to its front; the application settings are saved.
    virtual void RememberImport(const QString& File) = 0;
    // Opens a data file in a chart with a view kind.
    virtual void OpenDataChart(const QString& File, int Kind) = 0;
};

// The dialog's filter as the Qt file dialog takes it. The first entry, chosen when the dialog opens,
// is "Data files" over the pattern the menu item "Browse for Datafile to Import (...)" names; then
// "(*.dat *.dab )" and, in edition 3, "(*.dat *.dab *.hat *.has)", both over *.DAT *.DAB *.HAT *.HAS.
QString ImportFilter(int Edition);

// One file (step 2.2): ".SFS" opens as kind 18 once its sample-count header is whole, ".WAV"
// opens nothing, anything else by its extension's kind, its .CIT first when WithCit and one
// exists.
void ImportOneFile(IImportView& View, const QString& File, bool WithCit);

// The whole command. LastImportFolder is where the dialog starts and becomes the folder of the
// first file chosen.
void ImportDATFileExecute(IImportView& View, QString& LastImportFolder, int Edition);

// A recent-imports item with its file: a missing file gives "File not found"; else the file
// opens without its .CIT. False when missing.
bool OpenRecentImport(IImportView& View, const QString& File);
