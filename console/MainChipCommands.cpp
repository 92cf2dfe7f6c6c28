#include "console/TV2xKVQxMain.h"

void TTavrinKVQxFRM::AutoSpdBtnClick() {}
void TTavrinKVQxFRM::SpdBtnDownLoadClick() {}
void TTavrinKVQxFRM::SpdBtnBlankChkClick() {}
void TTavrinKVQxFRM::SpdBtnEraseClick() {}
void TTavrinKVQxFRM::SpdBtnProgClick() {}
void TTavrinKVQxFRM::SpdBtnVerifyClick() {}
void TTavrinKVQxFRM::ReadOptionByte1Click() {}
void TTavrinKVQxFRM::SpdBtnWrtOPBClick() {}
void TTavrinKVQxFRM::ReadQL32xxChipID1Click() {}
void TTavrinKVQxFRM::WriteOTPDataMemory1Click() {}
void TTavrinKVQxFRM::ReadChipMemory1Click() {}
void TTavrinKVQxFRM::ReadOTPMemory1Click() {}
void TTavrinKVQxFRM::ReadAddress1Click() {}
void TTavrinKVQxFRM::ChkBoxAutoClick() {}
void TTavrinKVQxFRM::FormKeyPress(QChar) {}
