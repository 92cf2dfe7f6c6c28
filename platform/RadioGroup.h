#pragma once
// Radio group: a titled box of radio buttons in item order. ItemIndex is the selected
// item (-1 when none). Click is emitted whenever the selection changes, by the operator
// or by the program, as the original's OnClick was.
#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

class QRadioButton;

class TRadioGroup : public QGroupBox {
    Q_OBJECT
  public:
    TRadioGroup(const QString& caption, const QStringList& items, int itemIndex,
                QWidget* parent = nullptr);

    int ItemIndex() const;
    void SetItemIndex(int index);
    int Count() const;
    QRadioButton* Item(int index) const;
    // Lays the items out in this many columns, filled top to bottom.
    void SetColumns(int columns);

  signals:
    void Click();

  private:
    QButtonGroup group_;
};
