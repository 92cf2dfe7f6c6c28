/*
 * Keeps the buttons in a QButtonGroup whose ids are the item indexes, so checkedId() is the item
 * index and -1 means none. Click is driven by the group's idToggled signal, so it follows changes
 * by the program and the operator alike.
 */
#include "platform/RadioGroup.h"

#include <QGridLayout>
#include <QRadioButton>

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, int itemIndex,
                         QWidget* parent)
    : QGroupBox(caption, parent) {
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        // The id is the item's position, which Item, ItemIndex and SetItemIndex rely on.
        group_.addButton(button, i);
        layout->addWidget(button, i, 0);
    }
    SetItemIndex(itemIndex);
    // Connected after the initial SetItemIndex, so construction emits no Click. A change toggles
    // two buttons, one off and one on, and only the turn-on emits Click.
    connect(&group_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) emit Click();
    });
}

int TRadioGroup::ItemIndex() const {
    return group_.checkedId();
}

void TRadioGroup::SetItemIndex(int index) {
    if (index == ItemIndex()) return;
    if (index < 0 || index >= Count()) {
        // An exclusive group will not uncheck its last checked button, so exclusivity is lifted
        // while every button is cleared. No Click follows, since no button turns on.
        group_.setExclusive(false);
        for (auto* b : group_.buttons()) b->setChecked(false);
        group_.setExclusive(true);
        return;
    }
    group_.button(index)->setChecked(true);
}

int TRadioGroup::Count() const {
    return static_cast<int>(group_.buttons().size());
}

QRadioButton* TRadioGroup::Item(int index) const {
    return qobject_cast<QRadioButton*>(group_.button(index));
}

void TRadioGroup::SetColumns(int columns) {
    auto* grid = static_cast<QGridLayout*>(layout());
    // Rounds up, so 5 items in 2 columns give 3 rows, and the first column holds items 0 to 2.
    const int rows = (Count() + columns - 1) / columns;
    grid->setHorizontalSpacing(12);
    // Every item is removed before any is re-added, so no cell is occupied twice during the move.
    for (int i = 0; i < Count(); ++i) grid->removeWidget(Item(i));
    for (int i = 0; i < Count(); ++i) grid->addWidget(Item(i), i % rows, i / rows);
    grid->setColumnStretch(columns, 1);  // the items keep to the left
}
