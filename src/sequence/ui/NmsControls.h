#pragma once
// Small controls the sequence dialogs share: a radio group with an item index, and the
// conversions between the dialogs' day numbers and the date picker.
#include "platform/DateTime.h"

#include <QDate>
#include <QGroupBox>
#include <QStringList>
#include <vector>

class QRadioButton;
class QVBoxLayout;

// A group box of radio buttons, one per item, named <group>_<index>.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& Name, const QString& Caption, const QStringList& Items, QWidget* Parent);
    void SetItems(const QStringList& Items);
    QStringList Items() const { return items_; }
    int ItemIndex() const; // -1 when none is checked
    void SetItemIndex(int Index);
    QRadioButton* Button(int Index) const;

signals:
    // The user chose an item.
    void Clicked(int Index);

private:
    QStringList items_;
    std::vector<QRadioButton*> buttons_;
    QVBoxLayout* layout_;
};

QDate ToQDate(TDateTime Day);
TDateTime FromQDate(const QDate& Date);
