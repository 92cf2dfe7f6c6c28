#include "console/TV2xKVQxMain.h"

void TTavrinKVQxFRM::DevButtonClick() {}
void TTavrinKVQxFRM::MCUNameEditChange() {}
void TTavrinKVQxFRM::RadioGroupIFClick() {}
void TTavrinKVQxFRM::ButtonOptClick() {}
