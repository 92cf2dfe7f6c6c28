#include "console/TV2xKVQxMain.h"

void TTavrinKVQxFRM::FreshBtnClick() {}
void TTavrinKVQxFRM::BitBtnFindDevClick() {}
void TTavrinKVQxFRM::DoFirmwareUpgrade1Click() {}
void TTavrinKVQxFRM::RestProgrammer1Click() {}
