#include "console/TV2xKVQxMain.h"

void TTavrinKVQxFRM::CheckBoxSNClick() {}
void TTavrinKVQxFRM::ChkBoxSNDPClick() {}
void TTavrinKVQxFRM::PutSerialIntoImage() {}
void TTavrinKVQxFRM::AdvanceSerialNumbers() {}
