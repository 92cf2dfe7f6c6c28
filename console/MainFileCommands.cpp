#include "console/TV2xKVQxMain.h"

void TTavrinKVQxFRM::FileOpenBtnClick() {}
void TTavrinKVQxFRM::SpdBtnLoadMoreClick() {}
void TTavrinKVQxFRM::FileSaveBtnClick() {}
void TTavrinKVQxFRM::LoadOptionByteFile1Click() {}
void TTavrinKVQxFRM::SaveOptionByte1Click() {}
void TTavrinKVQxFRM::SaveImageToFile() {}
void TTavrinKVQxFRM::LoadOTPDataFile1Click() {}
void TTavrinKVQxFRM::SaveOTPDatatoFile1Click() {}
void TTavrinKVQxFRM::LoadObjectFile(const QString&) {}
void TTavrinKVQxFRM::LoadOptionByteFile(const QString&) {}
