#include "console/TV2xKVQxMain.h"

void TTavrinKVQxFRM::FillDataView() {}
void TTavrinKVQxFRM::ShowOtpData() {}
void TTavrinKVQxFRM::FillHexViewer(uint32_t, uint32_t) {}
void TTavrinKVQxFRM::RedrawHexRows(uint32_t) {}
void TTavrinKVQxFRM::ShowImageChecksums(uint32_t, uint32_t) {}
