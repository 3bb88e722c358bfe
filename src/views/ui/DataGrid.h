#pragma once
// The value table's view: paints only the rows in sight straight from the model, so a table of
// millions of rows costs nothing per row (a QTableView keeps an entry per row in its row header).
// Columns come from a horizontal header over the same model; rows are DefaultRowHeight high.
#include <QAbstractScrollArea>

class QAbstractTableModel;
class QHeaderView;
class TDataTableModel;

class TDataGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int DefaultRowHeight = 22;

    explicit TDataGrid(TDataTableModel* Model, QWidget* Parent = nullptr);

    QHeaderView* Header() const { return header_; }
    TDataTableModel* Model() const { return model_; }

    // Model row of the current (highlighted) row; -1 for none. Setting it raises no signal.
    int CurrentRow() const { return current_; }
    void SetCurrentRow(int Row);
    // First model row in sight.
    int TopRow() const;
    void SetTopRow(int Row);
    // Rows that fit in the viewport.
    int VisibleRows() const;
    // Whether the last row is wholly in sight, and scrolling it in (at the bottom).
    bool LastRowVisible() const;
    void ShowLastRow();

    void SetColumnWidth(int Column, int Width);
    int ColumnWidth(int Column) const;
    void SetColumnHidden(int Column, bool Hidden);
    bool IsColumnHidden(int Column) const;

signals:
    // The user picked a row (click or keys).
    void RowChosen(int Row);
    // A cell's text did not fit: its column was widened to Width.
    void ColumnWidened(int Column, int Width);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void scrollContentsBy(int Dx, int Dy) override;

private:
    void updateScrollBars();
    void choose(int Row);

    TDataTableModel* model_;
    QHeaderView* header_;
    int current_ = -1;
};
