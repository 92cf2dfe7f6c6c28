/*
 * Limits the typed length with a validator owned by the edit.
 */
#include "platform/TypedLength.h"

#include <QLineEdit>
#include <QValidator>

namespace {

class TypedLengthValidator : public QValidator {
public:
    TypedLengthValidator(int length, QObject* parent) : QValidator(parent), length_(length) {}
    State validate(QString& input, int&) const override {
        // A longer input is Invalid, so the keystroke that would pass the length is refused.
        return input.size() <= length_ ? Acceptable : Invalid;
    }

private:
    int length_;
};

}  // namespace

void SetTypedMaxLength(QLineEdit* edit, int length) {
    // The edit is the parent, so the validator is freed with it.
    edit->setValidator(new TypedLengthValidator(length, edit));
}
