/*
 * Shows an update selection as a column of check boxes and passes the clicks back to the selection
 * tree. Execute binds the caller's TUpdateSelection, rebuild makes the boxes, and refresh copies
 * states, totals and the OK button's state out of the tree. A click takes one path: its handler
 * changes the tree, then refresh overwrites what the boxes show. selection_ is set only while
 * Execute runs, so rebuild and refresh depend on being called from there or from a click during
 * it.
 */
#include "services/ui/UpdateGUI.h"

#include "services/UpdateCheck.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

TUpdateGUI::TUpdateGUI(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("UpdateGUI"));
    setWindowTitle(QStringLiteral("Select software and help updates"));
    auto* outer = new QVBoxLayout(this);
    // The window's widths are fixed numbers; the tree panel keeps its own minimum.
    outer->setContentsMargins(0, 0, 0, 0);
    // Otherwise the layout would impose its own minimum size on the window and could override the
    // widths that Execute sets.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    auto* panel = new QWidget(Splitter1);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setMinimumSize(200, 140);
    auto* panelLayout = new QVBoxLayout(panel);
    auto* scroll = new QScrollArea(panel);
    scroll->setWidgetResizable(true);
    CheckTreeBox1 = new QWidget;
    CheckTreeBox1->setObjectName(QStringLiteral("CheckTreeBox1"));
    treeLayout_ = new QVBoxLayout(CheckTreeBox1);
    // Keeps a short list together at the top instead of spreading it over the height of the panel.
    treeLayout_->setAlignment(Qt::AlignTop);
    // The scroll area takes ownership here, which is why CheckTreeBox1 was made without a parent.
    scroll->setWidget(CheckTreeBox1);
    panelLayout->addWidget(scroll, 1);
    FilesLbl = new QLabel(QStringLiteral("Files Selected: 0"), panel);
    FilesLbl->setObjectName(QStringLiteral("FilesLbl"));
    SizeLbl = new QLabel(QStringLiteral("Total Size: 0"), panel);
    SizeLbl->setObjectName(QStringLiteral("SizeLbl"));
    panelLayout->addWidget(FilesLbl);
    panelLayout->addWidget(SizeLbl);
    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton(QStringLiteral("OK"), panel);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setEnabled(false);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), panel);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    panelLayout->addLayout(buttons);
    ChangeLogTxt = new QTextEdit(Splitter1);
    ChangeLogTxt->setObjectName(QStringLiteral("ChangeLogTxt"));
    ChangeLogTxt->setReadOnly(true);
    ChangeLogTxt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ChangeLogTxt->hide();
    outer->addWidget(Splitter1);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The log may only widen while the tree keeps its minimum width.
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] {
        // The limit follows the window's present width, so it is worked out on each move.
        const int limit = MaxChangeLogWidth(width());
        QList<int> sizes = Splitter1->sizes();
        if (sizes.size() == 2 && sizes[1] > limit) {
            const int total = sizes[0] + sizes[1];
            // The sum stays the same and the tree gets back the excess: with a total of 700 and a
            // limit of 450, a drag to 200 and 500 becomes 250 and 450.
            Splitter1->setSizes({total - limit, limit});
        }
    });
    resize(SelectionNarrowWidth, 300);
}

// Gives null for an index outside the built boxes, which before the first Execute means any index.
QCheckBox* TUpdateGUI::GroupBox(int Group) const {
    return Group >= 0 && static_cast<std::size_t>(Group) < groupBoxes_.size() ? groupBoxes_[static_cast<std::size_t>(Group)]
                                                                               : nullptr;
}

QCheckBox* TUpdateGUI::FileBox(int Group, int File) const {
    if (Group < 0 || static_cast<std::size_t>(Group) >= fileBoxes_.size())
        return nullptr;
    const auto& files = fileBoxes_[static_cast<std::size_t>(Group)];
    return File >= 0 && static_cast<std::size_t>(File) < files.size() ? files[static_cast<std::size_t>(File)] : nullptr;
}

// Deletes the boxes of the previous selection, which also takes them out of the layout, then
// builds new ones. The click handlers capture g and f, so the positions in groupBoxes_ and
// fileBoxes_ must match the tree's own numbering.
void TUpdateGUI::rebuild() {
    for (QCheckBox* b : groupBoxes_)
        delete b;
    for (auto& files : fileBoxes_)
        for (QCheckBox* b : files)
            delete b;
    groupBoxes_.clear();
    fileBoxes_.clear();
    const TUpdateCheckTree& tree = selection_->Tree;
    for (int g = 0; g < tree.GroupCount(); ++g) {
        const TSelectionGroup& group = tree.Group(g);
        auto* box = new QCheckBox(group.Title, CheckTreeBox1);
        box->setObjectName(QStringLiteral("Group%1").arg(g));
        // Needed for the partly checked state of a grayed group. A user's click can also step into
        // that state, but the refresh after it puts back what the tree says.
        box->setTristate(true);
        // An invisible group still gets its box, so that the index g stays in step with the tree.
        box->setVisible(group.Visible);
        treeLayout_->addWidget(box);
        // The model decides the states; the box only reports the click.
        connect(box, &QCheckBox::clicked, this, [this, g] {
            selection_->Tree.ClickGroup(g);
            refresh();
        });
        groupBoxes_.push_back(box);
        std::vector<QCheckBox*> files;
        for (int f = 0; f < static_cast<int>(group.Files.size()); ++f) {
            auto* fileBox = new QCheckBox(group.Files[static_cast<std::size_t>(f)].Caption(), CheckTreeBox1);
            fileBox->setObjectName(QStringLiteral("File%1_%2").arg(g).arg(f));
            fileBox->setContentsMargins(10, 0, 0, 0);
            fileBox->setStyleSheet(QStringLiteral("margin-left: 10px"));
            treeLayout_->addWidget(fileBox);
            connect(fileBox, &QCheckBox::clicked, this, [this, g, f] {
                selection_->Tree.ClickFile(g, f);
                refresh();
            });
            files.push_back(fileBox);
        }
        fileBoxes_.push_back(std::move(files));
    }
}

// Indexes the box vectors without range checks, so rebuild must have run for the same tree.
// Setting a state from code does not emit clicked, so this cannot set off the handlers that call
// it.
void TUpdateGUI::refresh() {
    const TUpdateCheckTree& tree = selection_->Tree;
    for (int g = 0; g < tree.GroupCount(); ++g) {
        const TSelectionGroup& group = tree.Group(g);
        QCheckBox* box = groupBoxes_[static_cast<std::size_t>(g)];
        box->setCheckState(group.State == TGroupState::Checked   ? Qt::Checked
                           : group.State == TGroupState::Grayed ? Qt::PartiallyChecked
                                                                : Qt::Unchecked);
        for (std::size_t f = 0; f < group.Files.size(); ++f) {
            QCheckBox* fileBox = fileBoxes_[static_cast<std::size_t>(g)][f];
            fileBox->setChecked(group.Files[f].Checked);
            fileBox->setEnabled(group.Files[f].Enabled);
        }
    }
    FilesLbl->setText(SelectionFilesText(tree));
    SizeLbl->setText(SelectionSizeText(tree));
    OKBtn->setEnabled(SelectionOkEnabled(tree));
}

// Clicks change the caller's Selection at once, even if the dialog is cancelled later, so the
// return value has to be checked before the choice is used.
bool TUpdateGUI::Execute(TUpdateSelection& Selection) {
    selection_ = &Selection;
    rebuild();
    refresh();
    ChangeLogTxt->setPlainText(Selection.ChangeLog.join(u'\n'));
    const bool log = !Selection.ChangeLog.isEmpty();
    ChangeLogTxt->setVisible(log);
    // Handle 1 is the one between the two panes; without a log there is nothing to drag.
    Splitter1->handle(1)->setVisible(log);
    // Only the width depends on the log; the height stays as it was.
    resize(log ? SelectionWideWidth : SelectionNarrowWidth, height());
    const bool ok = exec() == QDialog::Accepted;
    // The selection belongs to the caller and may be gone after the return, so no pointer to it is
    // kept.
    selection_ = nullptr;
    return ok;
}

void InstallUpdateSelectionWindow(QWidget* Parent) {
    // If the parent is destroyed before an update check asks for the view, the window opens
    // without a parent instead of using a dead pointer.
    QPointer<QWidget> parent = Parent;
    SetUpdateSelectionView([parent](TUpdateSelection& Selection) {
        // Each request gets its own window, so no boxes are carried over from an earlier
        // selection.
        TUpdateGUI window(parent);
        return window.Execute(Selection);
    });
}
