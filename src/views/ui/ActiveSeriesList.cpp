/*
 * Shows the series as a checkable list and reports each switch through a callback. A user's tick
 * and the menu actions both end in SetActive, which updates active_, then the list item, then
 * calls changed_. filling_ marks check states set by the code itself, so that itemChanged does not
 * lead back into SetActive. Cancel only rejects the dialog; switches already reported are not
 * taken back here.
 */
#include "views/ui/ActiveSeriesList.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TActiveSeriesListForm::TActiveSeriesListForm(const std::vector<QString>& Titles, const std::vector<bool>& Active,
                                             std::function<void(int, bool)> Changed, QWidget* Parent)
    : QDialog(Parent), active_(Active), changed_(std::move(Changed)) {
    setWindowTitle(QStringLiteral("Series List"));
    // The titles decide the length: three titles with the single flag false give false, true,
    // true, and surplus flags are dropped.
    active_.resize(Titles.size(), true);
    auto* main = new QVBoxLayout(this);
    ChartListBox1 = new QListWidget(this);
    ChartListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    filling_ = true;
    for (std::size_t i = 0; i < Titles.size(); ++i) {
        auto* item = new QListWidgetItem(Titles[i], ChartListBox1);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(active_[i] ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = false;
    main->addWidget(ChartListBox1, 1);
    PopupMenu = new QMenu(this);
    PopupMenu->addAction(QStringLiteral("All"), this, [this] { RunAction(TSeriesListAction::All); });
    PopupMenu->addAction(QStringLiteral("None"), this, [this] { RunAction(TSeriesListAction::None); });
    PopupMenu->addAction(QStringLiteral("Invert"), this, [this] { RunAction(TSeriesListAction::Invert); });
    ChartListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area such as QListWidget, Qt gives this position in viewport coordinates, hence
    // the mapping through viewport().
    connect(ChartListBox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu->popup(ChartListBox1->viewport()->mapToGlobal(p)); });
    // Items were added in title order and are not sorted, so the row is the series index.
    connect(ChartListBox1, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!filling_)
            SetActive(ChartListBox1->row(item), item->checkState() == Qt::Checked);
    });

    LockColumnsChk = new QCheckBox(QStringLiteral("Only show active table columns"), this);
    main->addWidget(LockColumnsChk);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setDefault(true);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    main->addLayout(buttons);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TActiveSeriesListForm::SetActive(int Series, bool On) {
    // An unchanged state ends here, so the callback runs only for real switches.
    if (Series < 0 || Series >= static_cast<int>(active_.size()) || active_[static_cast<std::size_t>(Series)] == On)
        return;
    // Stored first, because showTick reads active_ and a callback that asks Active() must see the
    // new state.
    active_[static_cast<std::size_t>(Series)] = On;
    showTick(Series);
    if (changed_)
        changed_(Series, On);
}

void TActiveSeriesListForm::RunAction(TSeriesListAction Action) {
    // The action works on a copy so that SetActive can still compare old with new: if true, false,
    // true becomes all true, only series 1 is reported. Callbacks run one by one, so during them
    // Active() may hold a partly applied result.
    std::vector<bool> next = active_;
    ApplySeriesListAction(Action, next);
    for (std::size_t i = 0; i < next.size(); ++i)
        SetActive(static_cast<int>(i), next[i]);
}

void TActiveSeriesListForm::showTick(int Series) {
    // setCheckState emits itemChanged before it returns, so the flag has to cover the call.
    filling_ = true;
    ChartListBox1->item(Series)->setCheckState(active_[static_cast<std::size_t>(Series)] ? Qt::Checked : Qt::Unchecked);
    filling_ = false;
}
