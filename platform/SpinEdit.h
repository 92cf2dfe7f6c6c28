#pragma once
// Spin edit: its value is its text read as a decimal integer, the minimum when the text
// is no number, brought into the range before use. A typed value outside the range is
// corrected to the nearest bound when the field is left or confirmed, and when the
// program takes the value while the field is still being typed in (Commit).
#include <QSpinBox>

class TSpinEdit : public QSpinBox {
    Q_OBJECT
  public:
    TSpinEdit(int minValue, int maxValue, int increment, int startValue, QWidget* parent = nullptr);

    // The value as the operator sees it, held within the range.
    int Value() const;
    // Sets the value, brought into the range.
    void SetValue(int value);
    // Limits what the operator types; values the program sets are shown whole.
    void SetMaxLength(int length);
    // Corrects what is being typed as leaving the field does, and returns the value.
    int Commit();

  protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

  private:
    int maxTyped_ = 0;
};
