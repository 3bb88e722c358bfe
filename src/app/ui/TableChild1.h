#pragma once
// A text child window of the main window: one read-only plain-text control in a fixed-pitch
// font, the file it shows, and a modified flag.
#include <QWidget>

class QPlainTextEdit;

class TTableChild : public QWidget {
    Q_OBJECT
public:
    explicit TTableChild(QWidget* parent = nullptr);
    // Stores the name and shows it as the caption.
    void SetFile(const QString& FileName);
    QString FileName() const { return fileName_; }
    // The file's lines, Windows-1252. False when it cannot be read.
    bool LoadFile();
    bool Modified() const { return modified_; }
    // Room for 80 columns and 25 lines of the text, beside and above both scroll bars.
    QSize sizeHint() const override;
    QPlainTextEdit* Text = nullptr;

private:
    QString fileName_;
    bool modified_ = false;
};
