#pragma once
// The original's edit length limit binds only what the operator types; texts that the
// program puts into the field are kept whole. QLineEdit's maxLength would cut those too,
// so the limit is a validator, which QLineEdit::setText does not apply.
class QLineEdit;

void SetTypedMaxLength(QLineEdit* edit, int length);
