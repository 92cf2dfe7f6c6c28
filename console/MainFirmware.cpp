#include "console/TV2xKVQxMain.h"

void TTavrinKVQxFRM::DoFirmwareUpgrade1Click() {}
void TTavrinKVQxFRM::RestProgrammer1Click() {}
