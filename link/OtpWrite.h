#pragma once
// The OTP data write: the control block and the first 528 bytes of the OTP image in one
// packet. The programmer sends no answer; the operation ends by its time-out.
#include <cstdint>

constexpr uint16_t kWriteOtpParam = 0x5000;

bool SendWriteOtp(uint8_t Slot);
