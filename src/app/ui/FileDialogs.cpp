/*
 * Runs Qt's modal file dialogs for the openers and gives back an empty result when the user
 * cancels. Picked files pass through ChosenFile or ChosenFiles on their way to the caller, while a
 * chosen folder is returned as Qt gives it.
 */
#include "app/ui/FileDialogs.h"

#include "platform/FileAccess.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

QString TQtFileDialogs::OpenOne(const QString& Title, const QString& Folder, const QString& Filter,
                                const QString& FileName) {
    QFileDialog dialog(QApplication::activeWindow(), Title, Folder, Filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // A name with a wildcard is a pattern to narrow the list, not a name to select.
    if (!FileName.isEmpty() && !FileName.contains(u'*'))
        dialog.selectFile(FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return ChosenFile(dialog.selectedFiles().constFirst());
}

QStringList TQtFileDialogs::OpenMany(const QString& Title, const QString& Folder, const QString& Filter) {
    return ChosenFiles(QFileDialog::getOpenFileNames(QApplication::activeWindow(), Title, Folder, Filter));
}

QString TQtFileDialogs::ChooseFolder(const QString& Title, const QString& Folder) {
    // An empty Folder starts the dialog in the user's home folder rather than wherever Qt would
    // begin.
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), Title, Folder.isEmpty() ? QDir::homePath() : Folder);
}
