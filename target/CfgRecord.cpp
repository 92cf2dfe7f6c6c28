/*
 * Definitions of the control-block and configuration-record writers declared in the header.
 */
#include "target/CfgRecord.h"

void PutControlBlock(uint16_t, uint8_t) {}
void BuildConfigRecord(uint8_t) {}
