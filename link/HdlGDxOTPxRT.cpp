/*
 * Builds one slot's OTP write packet: the header, the control block, then kOtpDownloadBytes of the
 * data-area image, and returns FinishPacket's result.
 */
#include "link/HdlGDxOTPxRT.h"

#include <cstring>

#include "link/TVxCmdTxKVQ.h"
#include "target/CfgRecord.h"
#include "target/Defin2QLx.h"

bool SendWriteOtp(uint8_t Slot) {
    PutPacketHeader(CmdWriteOtp, kWriteOtpParam, kWriteOtpPayload, Slot);
    PutControlBlock(kPacketHeaderSize, Slot);
    std::memcpy(SlotBuffers[Slot].PacketBuf.data() + kPacketHeaderSize + kControlBlockSize,
                TargetImages.DataAreaImage.data(), kOtpDownloadBytes);
    return FinishPacket(kWriteOtpPayload, Slot);
}
