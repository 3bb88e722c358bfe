#pragma once
// TGMTChartTemplates, "Chart Graphical Templates": lists, saves, loads and deletes the templates
// of the open window's recorder model and column count; TChartTemplateSaveDialog1 asks for a
// new template's description.
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TDataChart;

class TChartTemplateSaveDialog1 : public QDialog {
    Q_OBJECT
public:
    explicit TChartTemplateSaveDialog1(QWidget* Parent = nullptr);
    bool Execute(const QString& TemplateName);
    QString GetDescription() const;
    // Tests replace the modal run.
    std::function<int(TChartTemplateSaveDialog1&)> Runner;

    QLabel* TemplateNameLabel = nullptr;
    QLineEdit* DescriptionInputEdit = nullptr;
};

class TGMTChartTemplates : public QDialog {
    Q_OBJECT
public:
    explicit TGMTChartTemplates(QWidget* Parent = nullptr);

    // Runs on Chart; TimeLabel becomes the label a selection or a load left.
    void Execute(TDataChart& Chart, int TypeIndex, QString& TimeLabel, int Columns);

    void FillTemplateList();
    void Select(int Row);
    void SaveButtonClick();
    void LoadButtonClick();
    void DeleteButtonClick();
    QString Folder() const { return folder_; }
    QString TimeLabel() const { return timeLabel_; }

    // Tests replace the modal run and the description dialog's run.
    std::function<int(TGMTChartTemplates&)> Runner;
    std::function<int(TChartTemplateSaveDialog1&)> SaveRunner;

    QListWidget* TemplateListBox = nullptr;
    QLabel* DescriptionLabel = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* LoadButton = nullptr;
    QPushButton* DeleteButton = nullptr;
    QPushButton* CloseButton = nullptr;

private:
    void updateButtons();
    QString selectedPath(const QString& Extension) const;

    TDataChart* chart_ = nullptr;
    int typeIndex_ = 0;
    int columns_ = 0;
    QString folder_;
    QString timeLabel_;
};
