#pragma once
// Answer dispatch and operation sequences: a frame received on an identified slot goes to
// the handler of the slot's operation, which sends the next packet of the operation (or of
// the automatic sequence) and ends it. The command handlers only send the first packet.
#include <cstdint>

// Decodes and handles the frame in the slot's FrameBuf.
void HandleAnswer(uint16_t FrameLen, uint8_t Slot);
// Whether the answer last handled on the slot came with a wrong check word: its code is
// then ResBadCheck, as a programmer's own status 0x23 is.
bool AnswerCheckWordWrong(uint8_t Slot);

// ---- answer handlers, one per operation; Code is the answer code of the packet ----------
void HandleRamCodeAnswer(uint8_t Code, uint8_t Slot);
void HandleDownloadDataAnswer(uint8_t Code, uint8_t Slot);
void HandleBlankCheckAnswer(uint8_t Code, uint8_t Slot);
void HandleEraseAnswer(uint8_t Code, uint8_t Slot);
void HandleProgramAnswer(uint8_t Code, uint8_t Slot);
void HandleVerifyAnswer(uint8_t Code, uint8_t Slot);
void HandleReadMemoryAnswer(uint8_t Code, uint8_t Slot);
void HandleWriteOptionBytesAnswer(uint8_t Code, uint8_t Slot);
void HandleReadOptionBytesAnswer(uint8_t Code, uint8_t Slot);
void HandleReadChipIdAnswer(uint8_t Code, uint8_t Slot);
void HandleReadAddressAnswer(uint8_t Code, uint8_t Slot);

// ---- steps ------------------------------------------------------------------------------
// The configuration record, then the image blocks; the reset after the last one.
void AdvanceDownload(uint8_t Slot);
void FinishDownload(uint8_t Slot);
// Compares the read-back block with the flash image; a mismatch asks the operator.
void VerifyBlock(uint8_t Slot);
// Stores the read-back block in the read's stage; after the last one the read replaces the
// flash image.
void StoreReadBlock(uint8_t Slot);
void StartWriteOptionBytes(uint8_t Slot);
// The successful end of an automatic sequence: the online counter.
void ReportProgrammingSuccess(uint8_t Slot);
