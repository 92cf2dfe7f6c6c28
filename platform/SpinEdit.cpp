#include "platform/SpinEdit.h"

#include <QLineEdit>
#include <algorithm>

TSpinEdit::TSpinEdit(int minValue, int maxValue, int increment, int startValue, QWidget* parent)
    : QSpinBox(parent) {
    setRange(minValue, maxValue);
    setSingleStep(increment);
    setKeyboardTracking(true);
    SetValue(startValue);
}

namespace {

int TextValue(const QString& text, int lo, int hi) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok, 10);
    if (!ok) return lo;
    return static_cast<int>(std::clamp<qlonglong>(v, lo, hi));
}

// Plain digits, short enough to be read as a number.
bool IsTypedNumber(const QString& text) {
    const QString digits = text.trimmed();
    constexpr int kMaxDigits = 18;
    if (digits.isEmpty() || digits.size() > kMaxDigits) return false;
    for (QChar c : digits) {
        if (!c.isDigit()) return false;
    }
    return true;
}

}  // namespace

int TSpinEdit::Value() const {
    return TextValue(lineEdit()->text(), minimum(), maximum());
}

int TSpinEdit::Commit() {
    interpretText();
    return Value();
}

void TSpinEdit::SetValue(int value) {
    setValue(std::clamp(value, minimum(), maximum()));
    lineEdit()->setText(QString::number(QSpinBox::value()));
}

void TSpinEdit::SetMaxLength(int length) {
    maxTyped_ = length;
}

QValidator::State TSpinEdit::validate(QString& input, int& pos) const {
    if (maxTyped_ > 0 && input.size() > maxTyped_) return QValidator::Invalid;
    const QValidator::State state = QSpinBox::validate(input, pos);
    // A number past the maximum may be typed, as one below the minimum may; both are
    // corrected to the nearest bound when the field is left.
    if (state == QValidator::Invalid && IsTypedNumber(input)) return QValidator::Intermediate;
    return state;
}

// Called for a text that is no acceptable value when the field is left or confirmed: the
// spin box would otherwise fall back to the value it showed before.
void TSpinEdit::fixup(QString& input) const {
    input = QString::number(TextValue(input, minimum(), maximum()));
}
