/*
 * Serves the data table to a Qt view without copying it: CellText formats a cell on demand and
 * data() passes that text on for the display role. The row count is a snapshot taken by the
 * constructor and by Refresh, so rows appended later stay hidden until Refresh tells the view
 * about them. Captions and decimals arrive separately through SetColumns, which resets the model.
 */
#include "views/DataTableModel.h"

#include "conversion/Data.h"
#include "views/SeriesEnvelope.h"
#include "views/WindowStatistics.h"

TDataTableModel::TDataTableModel(std::shared_ptr<const TData> Data, QObject* Parent)
    : QAbstractTableModel(Parent), data_(std::move(Data)) {
    rows_ = data_ ? data_->RowCount() : 0;
}

void TDataTableModel::SetColumns(std::vector<QString> Captions, std::vector<int> Decimals) {
    beginResetModel();
    captions_ = std::move(Captions);
    decimals_ = std::move(Decimals);
    endResetModel();
}

void TDataTableModel::Refresh() {
    const int rows = data_ ? data_->RowCount() : 0;
    if (rows == rows_)
        return;
    // Growth is announced as an insert, so a view can keep its selection and scroll position. From
    // 0 rows it has to be a reset: the "N/A" row already counts as one row, so going from 0 to 5
    // shows five rows, not six.
    if (rows > rows_ && rows_ > 0) {
        beginInsertRows({}, rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    } else {
        beginResetModel();
        rows_ = rows;
        endResetModel();
    }
}

void TDataTableModel::SetCurrentRow(int Row) {
    if (Row == current_)
        return;
    const int old = current_;
    // Set before the signals, because a view that repaints on them asks CellText, which compares
    // with current_.
    current_ = Row;
    if (old >= 0 && old < rowCount())
        emit dataChanged(index(old, 0), index(old, 0));
    if (Row >= 0 && Row < rowCount())
        emit dataChanged(index(Row, 0), index(Row, 0));
}

int TDataTableModel::rowCount(const QModelIndex& Parent) const {
    // A valid parent is a cell, and cells of a table have no children.
    return Parent.isValid() ? 0 : std::max(rows_, 1);
}

int TDataTableModel::columnCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : 3 + (data_ ? data_->ChannelCount() : 0);
}

QString TDataTableModel::CellText(int Row, int Column) const {
    if (Column == 0)
        return Row == current_ ? QStringLiteral("\u25B6") : QString();
    // Both counts are tested: rows_ is the snapshot of the last Refresh, while the table itself
    // may have become shorter since.
    if (!data_ || Row < 0 || Row >= rows_ || Row >= data_->RowCount())
        return QStringLiteral("N/A");
    if (Column == 1)
        return QString::number(data_->GetMeasNr(Row));
    const auto& times = data_->GetTimes();
    if (Column == 2)
        return static_cast<std::size_t>(Row) < times.size()
                   ? FormatDateTime(u"ddddd tt", times[static_cast<std::size_t>(Row)], FormatSettings::System())
                   : QString();
    const int channel = Column - 3;
    const auto& values = data_->GetChannelValues(channel);
    // A missing value shows as a blank cell, unlike the "N/A" of a row that does not exist.
    if (static_cast<std::size_t>(Row) >= values.size() || IsMissingRow(*data_, channel, Row))
        return {};
    // A channel without an entry from SetColumns falls back to the decimals of the table.
    const int decimals = static_cast<std::size_t>(channel) < decimals_.size()
                             ? decimals_[static_cast<std::size_t>(channel)]
                             : data_->GetDecimals(channel);
    return FormatSeriesValue(decimals, values[static_cast<std::size_t>(Row)]);
}

QVariant TDataTableModel::data(const QModelIndex& Index, int Role) const {
    if (!Index.isValid())
        return {};
    if (Role == Qt::DisplayRole)
        return CellText(Index.row(), Index.column());
    if (Role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
}

QVariant TDataTableModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    if (Orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(Section, Orientation, Role);
    if (Role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    if (Role != Qt::DisplayRole)
        return {};
    if (Section == 1)
        return QStringLiteral("Number");
    if (Section == 2)
        return QStringLiteral("Time");
    if (Section >= 3 && static_cast<std::size_t>(Section - 3) < captions_.size())
        return captions_[static_cast<std::size_t>(Section - 3)];
    return QString();
}
