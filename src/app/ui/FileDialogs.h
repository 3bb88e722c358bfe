#pragma once
// The openers' file dialogs as Qt's own, over the active window.
#include "app/RecorderFiles.h"

class TQtFileDialogs final : public IFileDialogs {
public:
    QString OpenOne(const QString& Title, const QString& Folder, const QString& Filter, const QString& FileName) override;
    QStringList OpenMany(const QString& Title, const QString& Folder, const QString& Filter) override;
    QString ChooseFolder(const QString& Title, const QString& Folder) override;
};
