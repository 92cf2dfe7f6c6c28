#include "console/TV2xKVQxMain.h"

void TTavrinKVQxFRM::CollectCtrlSettings() {}
void TTavrinKVQxFRM::CheckBoxCtrlClick() {}
