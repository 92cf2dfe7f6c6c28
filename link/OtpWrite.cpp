/*
 * Fills the slot's PacketBuf with a header carrying kWriteOtpParam and the control block, then
 * copies the image data. FinishPacket frames the result.
 */
#include "link/OtpWrite.h"

#include <cstring>

#include "link/CommandPackets.h"
#include "target/ConfigRecord.h"
#include "target/SharedRecords.h"

bool SendWriteOtp(uint8_t Slot) {
    PutPacketHeader(CmdWriteOtp, kWriteOtpParam, kWriteOtpPayload, Slot);
    PutControlBlock(kPacketHeaderSize, Slot);
    // The image starts right behind the header and the control block, so both sizes fix its
    // offset.
    std::memcpy(SlotBuffers[Slot].PacketBuf.data() + kPacketHeaderSize + kControlBlockSize,
                TargetImages.DataAreaImage.data(), kOtpDownloadBytes);
    return FinishPacket(kWriteOtpPayload, Slot);
}
