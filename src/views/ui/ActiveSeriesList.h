#pragma once
// TActiveSeriesListForm, "Series List": ticking a series switches it on or off at once; the
// pop-up menu has "All", "None" and "Invert"; "Only show active table columns" is read on OK.
#include "views/SeriesListRules.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

class QCheckBox;
class QListWidget;
class QMenu;
class QPushButton;

class TActiveSeriesListForm : public QDialog {
    Q_OBJECT
public:
    // Changed(series, active) runs at once for every switch.
    TActiveSeriesListForm(const std::vector<QString>& Titles, const std::vector<bool>& Active,
                          std::function<void(int, bool)> Changed, QWidget* Parent = nullptr);

    void RunAction(TSeriesListAction Action);
    void SetActive(int Series, bool On);  // a tick in the list
    const std::vector<bool>& Active() const { return active_; }

    QListWidget* ChartListBox1 = nullptr;
    QMenu* PopupMenu = nullptr;
    QCheckBox* LockColumnsChk = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

private:
    void showTick(int Series);

    std::vector<bool> active_;
    std::function<void(int, bool)> changed_;
    bool filling_ = false;
};
