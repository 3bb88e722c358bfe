/*
 * Paints a scrollable table of model rows and turns clicks and keys into row choices. The vertical
 * scroll bar counts rows, so its value is the top row; the horizontal one counts pixels and drives
 * the header's offset. Row and column changes lead to updateScrollBars, which sets both ranges,
 * and to a repaint. A choice scrolls the row into sight and emits RowChosen, but the highlight
 * moves only when SetCurrentRow is called.
 */
#include "views/ui/DataGrid.h"

#include "views/DataTableModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QTimer>

TDataGrid::TDataGrid(TDataTableModel* Model, QWidget* Parent)
    : QAbstractScrollArea(Parent), model_(Model), header_(new QHeaderView(Qt::Horizontal, this)) {
    header_->setModel(model_);
    header_->setSectionsClickable(false);
    header_->setSectionResizeMode(QHeaderView::Interactive);
    header_->setStretchLastSection(false);
    header_->setMinimumSectionSize(1);
    header_->setContextMenuPolicy(Qt::CustomContextMenu);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(20);
    auto relayout = [this] {
        updateScrollBars();
        viewport()->update();
    };
    connect(model_, &QAbstractItemModel::rowsInserted, this, relayout);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, relayout);
    connect(model_, &QAbstractItemModel::modelReset, this, relayout);
    connect(model_, &QAbstractItemModel::dataChanged, this, [this] { viewport()->update(); });
    connect(header_, &QHeaderView::sectionResized, this, relayout);
    connect(header_, &QHeaderView::sectionCountChanged, this, relayout);
    updateScrollBars();
}

// Whole rows only, and at least 1 so that paging still moves in a tiny viewport: 100 pixels give
// 100 / 22 = 4 rows.
int TDataGrid::VisibleRows() const {
    return std::max(1, viewport()->height() / DefaultRowHeight);
}

int TDataGrid::TopRow() const {
    return verticalScrollBar()->value();
}

void TDataGrid::SetTopRow(int Row) {
    verticalScrollBar()->setValue(Row);
}

bool TDataGrid::LastRowVisible() const {
    return TopRow() + VisibleRows() >= model_->rowCount();
}

// The range is renewed first, since the maximum may still stem from an earlier row count or
// height.
void TDataGrid::ShowLastRow() {
    updateScrollBars();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

// Neither clamps Row nor scrolls to it; -1 matches no row in paintEvent, so nothing is
// highlighted.
void TDataGrid::SetCurrentRow(int Row) {
    current_ = Row;
    model_->SetCurrentRow(Row);
    viewport()->update();
}

void TDataGrid::SetColumnWidth(int Column, int Width) {
    header_->resizeSection(Column, Width);
}

int TDataGrid::ColumnWidth(int Column) const {
    return header_->sectionSize(Column);
}

void TDataGrid::SetColumnHidden(int Column, bool Hidden) {
    header_->setSectionHidden(Column, Hidden);
    updateScrollBars();
    viewport()->update();
}

bool TDataGrid::IsColumnHidden(int Column) const {
    return header_->isSectionHidden(Column);
}

void TDataGrid::updateScrollBars() {
    const int headerHeight = header_->sizeHint().height();
    // The margin comes first: the header is placed in the strip it frees above the viewport.
    setViewportMargins(0, headerHeight, 0, 0);
    header_->setGeometry(viewport()->x(), viewport()->y() - headerHeight, viewport()->width(), headerHeight);
    const int rows = model_->rowCount();
    // A table scrolled to its end stays there as rows arrive or the view shrinks.
    QScrollBar* bar = verticalScrollBar();
    // Read before setRange changes the maximum. With 100 rows and 10 visible the bar stands at 90
    // of 90; 5 more rows make the maximum 95 and the value follows. A table that still fits has
    // maximum 0 and does not start to follow.
    const bool atEnd = bar->maximum() > 0 && bar->value() == bar->maximum();
    bar->setPageStep(VisibleRows());
    bar->setRange(0, std::max(0, rows - VisibleRows()));
    if (atEnd)
        bar->setValue(bar->maximum());
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, std::max(0, header_->length() - viewport()->width()));
}

void TDataGrid::resizeEvent(QResizeEvent* Event) {
    QAbstractScrollArea::resizeEvent(Event);
    updateScrollBars();
}

// The deltas are not needed: everything is repainted from the bars' values, and the header's
// offset keeps titles and cells aligned.
void TDataGrid::scrollContentsBy(int, int) {
    header_->setOffset(horizontalScrollBar()->value());
    viewport()->update();
}

void TDataGrid::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const QPalette& pal = palette();
    const int top = TopRow();
    const int rows = model_->rowCount();
    const int width = viewport()->width();
    const QFontMetrics fm(font());
    // One row more than fits whole, so that a cut-off row at the bottom is drawn too.
    for (int i = 0; i <= VisibleRows(); ++i) {
        const int row = top + i;
        if (row >= rows)
            break;
        const int y = i * DefaultRowHeight;
        const bool current = row == current_;
        if (current)
            p.fillRect(QRect(0, y, width, DefaultRowHeight), pal.highlight());
        for (int visual = 0; visual < header_->count(); ++visual) {
            const int column = header_->logicalIndex(visual);
            if (header_->isSectionHidden(column))
                continue;
            const int x = header_->sectionViewportPosition(column);
            const int w = header_->sectionSize(column);
            if (x + w < 0 || x > width || w <= 0)
                continue;
            const QRect cell(x, y, w, DefaultRowHeight);
            p.setPen(pal.color(QPalette::Mid));
            p.drawLine(cell.topRight(), cell.bottomRight());
            if (column == 0) {
                if (current) {
                    // The small black triangle of the current row.
                    const QPoint c = cell.center();
                    p.setPen(Qt::NoPen);
                    p.setBrush(Qt::black);
                    p.drawPolygon(QPolygon({c + QPoint(-3, -4), c + QPoint(3, 0), c + QPoint(-3, 4)}));
                    p.setBrush(Qt::NoBrush);
                }
                continue;
            }
            const QString text = model_->CellText(row, column);
            const int needed = fm.horizontalAdvance(text);
            // A 48 pixel text in a 50 pixel column exceeds 45, so the column goes to 53, where the
            // next paint finds it fitting.
            if (needed > w - 5) {
                const int widened = needed + 5;
                // Deferred to the event loop, because resizing a section here would change the
                // scroll bars in mid-paint. Several rows can queue a width for one column; the
                // test inside lets it only grow, so requests of 60, 80 and 70 end at 80.
                QTimer::singleShot(0, this, [this, column, widened] {
                    if (header_->sectionSize(column) < widened) {
                        header_->resizeSection(column, widened);
                        emit ColumnWidened(column, widened);
                    }
                });
            }
            p.setPen(current ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
            p.drawText(cell.adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter, text);
        }
        p.setPen(pal.color(QPalette::Midlight));
        p.drawLine(0, y + DefaultRowHeight - 1, width, y + DefaultRowHeight - 1);
    }
}

// Scrolls no further than needed: with 10 rows visible from row 0, choosing 12 makes 3 the top
// row. On an empty table the clamp yields 0 and the signal still goes out, so a receiver cannot
// take the row as existing.
void TDataGrid::choose(int Row) {
    Row = std::clamp(Row, 0, std::max(model_->rowCount() - 1, 0));
    if (Row < TopRow())
        SetTopRow(Row);
    else if (Row >= TopRow() + VisibleRows())
        SetTopRow(Row - VisibleRows() + 1);
    emit RowChosen(Row);
}

void TDataGrid::mousePressEvent(QMouseEvent* Event) {
    setFocus();
    // Rounds down to the row under the pointer: y = 50 is 50 / 22 = 2 rows below the top. Clicks
    // below the last row choose nothing.
    const int row = TopRow() + static_cast<int>(Event->position().y()) / DefaultRowHeight;
    if (row < model_->rowCount())
        choose(row);
}

void TDataGrid::keyPressEvent(QKeyEvent* Event) {
    // No current row counts as row 0, so Down then picks row 1. Steps past either end are left to
    // choose() to clamp.
    const int row = std::max(current_, 0);
    switch (Event->key()) {
    case Qt::Key_Up:
        choose(row - 1);
        break;
    case Qt::Key_Down:
        choose(row + 1);
        break;
    case Qt::Key_PageUp:
        choose(row - VisibleRows());
        break;
    case Qt::Key_PageDown:
        choose(row + VisibleRows());
        break;
    case Qt::Key_Home:
        choose(0);
        break;
    case Qt::Key_End:
        choose(model_->rowCount() - 1);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(Event);
    }
}
