#pragma once
// The staged copy of a chip memory read: programmer 1's blocks collect here while the read
// runs, and only a read that completes replaces the flash image with them, so that one
// that fails midway leaves the image as it was.
#include <cstdint>

// An empty stage for a read of SizeKB KiB in whole blocks, within the image's size.
void BeginReadStage(uint32_t SizeKB);
// Copies Count bytes to image offset Offset of the stage; what lies past it is dropped.
void StoreInReadStage(uint32_t Offset, const uint8_t* Data, uint32_t Count);
// The completed read: the stage goes over the start of the flash image and is freed.
void CommitReadStage();
// The read ended without completing: the stage is freed, the image stays.
void DiscardReadStage();
// The bytes the stage holds room for; 0 while no read runs.
uint32_t ReadStageSize();
