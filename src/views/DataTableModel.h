#pragma once
// The value table of the chart window: column 0 marks the current row, then "Number", "Time" and
// one column per data column. Reads the data table in place and shows the rows of its last
// Refresh (the table may have grown since); without rows one row of "N/A".
#include <QAbstractTableModel>
#include <memory>
#include <vector>

class TData;

class TDataTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataTableModel(std::shared_ptr<const TData> Data, QObject* Parent = nullptr);

    void SetColumns(std::vector<QString> Captions, std::vector<int> Decimals);
    // Takes the table's row count now.
    void Refresh();
    int DataRows() const { return rows_; }
    // Model row of the current row (-1 for none).
    void SetCurrentRow(int Row);
    int CurrentRow() const { return current_; }

    // The text a cell shows (also used to fit the column widths).
    QString CellText(int Row, int Column) const;

    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const TData> data_;
    std::vector<QString> captions_;
    std::vector<int> decimals_;
    int rows_ = 0;
    int current_ = -1;
};
