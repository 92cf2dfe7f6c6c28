#include "console/TV2xKVQxMain.h"

void TTavrinKVQxFRM::FreshBtnClick() {}
void TTavrinKVQxFRM::BitBtnFindDevClick() {}
