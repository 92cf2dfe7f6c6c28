/*
 * A spin box whose value is read from its text, with an optional length limit on what the operator
 * types.
 */
#include "platform/TSpinEdit.h"

#include <QLineEdit>
#include <algorithm>

TSpinEdit::TSpinEdit(int minValue, int maxValue, int increment, int startValue, QWidget* parent)
    : QSpinBox(parent) {
    setRange(minValue, maxValue);
    setSingleStep(increment);
    setKeyboardTracking(true);
    SetValue(startValue);
}

int TSpinEdit::Value() const {
    bool ok = false;
    // Reads the text, not QSpinBox::value, so an entry still being typed counts. "999" with a
    // maximum of 255 gives 255, and an empty field gives the minimum.
    const qlonglong v = lineEdit()->text().trimmed().toLongLong(&ok, 10);
    if (!ok) return minimum();
    return static_cast<int>(std::clamp<qlonglong>(v, minimum(), maximum()));
}

void TSpinEdit::SetValue(int value) {
    setValue(std::clamp(value, minimum(), maximum()));
    // Writes the text as well, because Value reads the text.
    lineEdit()->setText(QString::number(QSpinBox::value()));
}

void TSpinEdit::SetMaxLength(int length) { maxTyped_ = length; }

QValidator::State TSpinEdit::validate(QString& input, int& pos) const {
    // Zero or less means no limit; the limit is tested before the spin box's own check.
    if (maxTyped_ > 0 && input.size() > maxTyped_) return QValidator::Invalid;
    return QSpinBox::validate(input, pos);
}
