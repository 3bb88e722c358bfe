#pragma once
// "Submit Ticket": who writes, about what, which recorder data and other files go with it.
#include "services/Ticket.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class Registry;

class TComposeTicketForm : public QDialog {
    Q_OBJECT
public:
    explicit TComposeTicketForm(Registry& Settings, QWidget* Parent = nullptr);

    // Resets the fields for the mask, shows the window modally and fills Ticket on OK.
    bool Execute(TTicket& Ticket, uint8_t RecorderDataMask);
    void ResetFields(uint8_t RecorderDataMask);
    bool ValidateFields();
    QString GetCategoryNumber() const;
    uint8_t GetRecorderDataChoice() const;
    // Adds files to a list as the "Add Images"/"Add Files" dialogs do (a list text once only).
    void AddImages(const QStringList& Paths);
    void AddFiles(const QStringList& Paths);

    QLineEdit* NameTxt;
    QLineEdit* EmailTxt;
    QComboBox* CategoryCbo;
    QButtonGroup* RecorderDataRdo;
    QRadioButton* RecorderNone;
    QRadioButton* RecorderCurrent;
    QRadioButton* RecorderAll;
    QTabWidget* Pages;
    QLineEdit* MessageSubjectTxt;
    QPlainTextEdit* MessageDescriptionTxt;
    QListWidget* ImagesFileLst;
    QListWidget* OtherFilesLst;
    QPushButton* AddImagesBtn;
    QPushButton* AddFilesBtn;
    QCheckBox* LogChk;
    QCheckBox* ScreenshotChk;
    QCheckBox* SystemInfoChk;
    QCheckBox* IniChk;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

    // The file dialogs: tests replace them (pictures when true).
    std::function<QStringList(bool Pictures)> ChooseFiles;

private:
    void addTo(QListWidget* List, const QStringList& Paths);
    void colour(QLineEdit* Edit, bool Empty);
    Registry& settings_;
};
