#pragma once
// Spin edit: its value is its text read as a decimal integer, the minimum when the text
// is no number, brought into the range before use.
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

  protected:
    QValidator::State validate(QString& input, int& pos) const override;

  private:
    int maxTyped_ = 0;
};
