/*
 * Two modal dialogs for keeping the look of a chart in template files. Execute of
 * TGMTChartTemplates takes over the chart, type index, column count and time label, fills the list
 * from the template folder and hands the label back when the dialog closes. The list's current
 * item drives the rest: Select shows its description and takes its label, while loading and
 * deleting derive their file paths from it. A template is a pair of files with one base name, .sct
 * for the look and .desc for the description and label.
 */
#include "views/ui/GMTChartTemplateDialog.h"

#include "core/VornMessage.h"
#include "platform/AppPaths.h"
#include "platform/FileAccess.h"
#include "views/ChartTemplates.h"
#include "views/ui/DataChart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcustomplot.h>

TChartTemplateSaveDialog1::TChartTemplateSaveDialog1(QWidget* Parent) : QDialog(Parent) {
    setWindowTitle(QStringLiteral("Save Template Dialog"));
    auto* main = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Template Description"), this);
    auto* g = new QVBoxLayout(group);
    TemplateNameLabel = new QLabel(QStringLiteral("Template:"), group);
    g->addWidget(TemplateNameLabel);
    g->addWidget(new QLabel(QStringLiteral("Description:"), group));
    DescriptionInputEdit = new QLineEdit(group);
    g->addWidget(DescriptionInputEdit);
    main->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    main->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TChartTemplateSaveDialog1::Execute(const QString& TemplateName) {
    DescriptionInputEdit->clear();
    TemplateNameLabel->setText(QStringLiteral("Template: ") + TemplateName);
    // Runner must return a QDialog result code, as exec() does; whatever is not Accepted counts as
    // cancelled.
    return (Runner ? Runner(*this) : exec()) == QDialog::Accepted;
}

QString TChartTemplateSaveDialog1::GetDescription() const {
    return DescriptionInputEdit->text();
}

TGMTChartTemplates::TGMTChartTemplates(QWidget* Parent) : QDialog(Parent) {
    setWindowTitle(QStringLiteral("Chart Graphical Templates"));
    auto* main = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Available Templates"), this);
    auto* g = new QVBoxLayout(group);
    TemplateListBox = new QListWidget(group);
    g->addWidget(TemplateListBox);
    DescriptionLabel = new QLabel(QStringLiteral("Description:"), group);
    g->addWidget(DescriptionLabel);
    main->addWidget(group);
    auto* buttons = new QHBoxLayout;
    SaveButton = new QPushButton(QStringLiteral("Save"), this);
    LoadButton = new QPushButton(QStringLiteral("Load"), this);
    LoadButton->setToolTip(QStringLiteral("Loads the selected template"));
    DeleteButton = new QPushButton(QStringLiteral("Delete"), this);
    DeleteButton->setToolTip(QStringLiteral("Deletes the selected template"));
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton* b : {SaveButton, LoadButton, DeleteButton, CloseButton})
        buttons->addWidget(b);
    main->addLayout(buttons);
    connect(TemplateListBox, &QListWidget::currentRowChanged, this, [this](int Row) { Select(Row); });
    connect(SaveButton, &QPushButton::clicked, this, [this] { SaveButtonClick(); });
    connect(LoadButton, &QPushButton::clicked, this, [this] { LoadButtonClick(); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteButtonClick(); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TGMTChartTemplates::Execute(TDataChart& Chart, int TypeIndex, QString& TimeLabel, int Columns) {
    // The chart is kept by address and not owned, so it must outlive the use of the button
    // handlers.
    chart_ = &Chart;
    typeIndex_ = TypeIndex;
    columns_ = Columns;
    timeLabel_ = TimeLabel;
    folder_ = TemplateFolder(AppPaths::root());
    TemplateListBox->setCurrentRow(-1);
    FillTemplateList();
    if (Runner)
        Runner(*this);
    else
        exec();
    // Copied back however the dialog was closed: closing it with Escape does not undo a label
    // taken by a selection.
    TimeLabel = timeLabel_;
    Chart.Chart()->replot();
}

void TGMTChartTemplates::FillTemplateList() {
    // clear() and setCurrentRow() would otherwise emit currentRowChanged and run Select in the
    // middle of the refill. With the signals held back, Select runs once, by the explicit call at
    // the end.
    const QSignalBlocker block(TemplateListBox);
    TemplateListBox->clear();
    // The folder is taken as it is, one kept elsewhere through a link included.
    if (QString reason; !QFileInfo(folder_).isDir() && !MakeFolder(folder_, reason)) {
        VornMessageBox(QStringLiteral("Unable to create ") + folder_ + QStringLiteral(": ") + reason, QString(),
                       MB_OK | MB_ICONERROR);
    } else {
        TemplateListBox->addItems(ListTemplates(folder_, typeIndex_, columns_));
    }
    TemplateListBox->setCurrentRow(-1);
    // Clears the description and disables Load and Delete; timeLabel_ keeps its value.
    Select(-1);
}

// Swaps the extension of the selected name and puts the folder in front: "a.b.sct" with ".desc"
// gives "a.b.desc", since only the part after the last dot goes. Without a selection the result is
// empty, which LoadButtonClick uses as its test.
QString TGMTChartTemplates::selectedPath(const QString& Extension) const {
    const QListWidgetItem* item = TemplateListBox->currentItem();
    if (!item)
        return {};
    const QString name = item->text();
    return QDir(folder_).filePath(name.left(name.lastIndexOf(u'.')) + Extension);
}

void TGMTChartTemplates::updateButtons() {
    const bool selected = TemplateListBox->currentItem() != nullptr;
    LoadButton->setEnabled(selected);
    DeleteButton->setEnabled(selected);
}

void TGMTChartTemplates::Select(int Row) {
    // The list's signal arrives with the row already current, so this branch serves direct calls.
    // The blocker keeps setCurrentRow from entering Select a second time. A row past the end
    // leaves no current item and ends in the empty description below.
    if (Row >= 0 && TemplateListBox->currentRow() != Row) {
        const QSignalBlocker block(TemplateListBox);
        TemplateListBox->setCurrentRow(Row);
    }
    updateButtons();
    if (Row < 0 || !TemplateListBox->currentItem()) {
        DescriptionLabel->setText(QStringLiteral("Description: "));
        return;
    }
    QString description, label, error;
    // On failure the return comes before the assignment to timeLabel_, so the earlier label stays.
    // The item also stays selected, with Load and Delete enabled.
    if (!ReadTemplateDesc(selectedPath(QStringLiteral(".desc")), description, label, error)) {
        VornMessageBox(error, QString(), MB_OK | MB_ICONERROR);
        DescriptionLabel->setText(QStringLiteral("Description: "));
        return;
    }
    DescriptionLabel->setText(QStringLiteral("Description: ") + description);
    // Merely selecting a template makes its label the one handed back.
    timeLabel_ = label;
}

void TGMTChartTemplates::SaveButtonClick() {
    if (!chart_)
        return;
    // The base name has no extension: ".sct" is added just for the prompt, and SaveTemplatePair
    // gets the bare name for both files.
    const QString base = TemplateBaseName(typeIndex_, columns_, FirstFreeTemplate(folder_, typeIndex_, columns_));
    TChartTemplateSaveDialog1 ask(this);
    ask.Runner = SaveRunner;
    if (!ask.Execute(base + QStringLiteral(".sct")))
        return;
    QString error;
    // The label written is the one held now, so selecting a template and then saving stores that
    // template's label with the chart's present look.
    if (!SaveTemplatePair(folder_, base, chart_->ExportLook(), ask.GetDescription(), timeLabel_, error))
        VornMessageBox(error, QString(), MB_OK | MB_ICONERROR);
    // Refilled after a failed save too, so the list follows the folder; the selection is lost
    // either way.
    FillTemplateList();
}

void TGMTChartTemplates::LoadButtonClick() {
    const QString path = selectedPath(QStringLiteral(".sct"));
    // The button is disabled without a selection, but the method is public and can be called
    // directly, even before Execute has set chart_.
    if (!chart_ || path.isEmpty())
        return;
    TChartLook look;
    QString error;
    // The file is read whole first: a damaged one leaves the chart as it is, zoom included.
    if (!ReadChartLook(path, look, error)) {
        VornMessageBox(error, QString(), MB_OK | MB_ICONERROR);
        return;
    }
    // Just the look is applied here; the template's time label was already taken when Select ran.
    chart_->ApplyLook(look);
}

void TGMTChartTemplates::DeleteButtonClick() {
    const QListWidgetItem* item = TemplateListBox->currentItem();
    if (!item)
        return;
    const QString name = item->text();
    if (VornMessageBox(QStringLiteral("Are you sure you want to delete ") + name + QStringLiteral(" ?"), QString(),
                       MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Both paths come from the current item, so they must be formed before FillTemplateList clears
    // the list. The two files are removed independently: if the .sct cannot be deleted, the .desc
    // is still tried and a message is shown for each failure.
    const QString sct = selectedPath(QStringLiteral(".sct"));
    const QString desc = selectedPath(QStringLiteral(".desc"));
    if (!QFile::remove(sct))
        VornMessageBox(QStringLiteral("Unable to delete ") + sct, QString(), MB_OK | MB_ICONEXCLAMATION);
    // A .desc already gone is no failure.
    if (QFile::exists(desc) && !QFile::remove(desc))
        VornMessageBox(QStringLiteral("Unable to delete ") + desc, QString(), MB_OK | MB_ICONEXCLAMATION);
    FillTemplateList();
}
