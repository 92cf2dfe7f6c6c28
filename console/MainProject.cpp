#include "console/TV2xKVQxMain.h"

void TTavrinKVQxFRM::SavetoProjectFile1Click() {}
void TTavrinKVQxFRM::SpdBtnLdPrjClick() {}
void TTavrinKVQxFRM::ShowPrjSettings() {}
void TTavrinKVQxFRM::RefreshImageViews(bool) {}
