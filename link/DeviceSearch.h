#pragma once
// Identification of the programmers: the identify request, and the answer that names the
// programmer and its firmware version.
#include <QByteArray>
#include <array>
#include <cstdint>

// CheckDeviceName's code for an answer that is no identify answer.
constexpr int ResNotIdentified = 15;
// CompareFwVersion's code for a programmer whose firmware is older than the file's.
constexpr uint8_t kFwUpgradeNeeded = 3;

constexpr int kIdentifyRequestLength = 10;
// Where the device name starts in the decoded identify answer.
constexpr uint8_t kDeviceNameOffset = 22;
// The firmware version compared is at most this long.
constexpr int kMaxDeviceVersionLength = 31;

// The expected device name before a comparison, the received one after a match: at most
// 255 characters and a terminating zero.
using TDeviceNameBuf = std::array<char, 256>;

// Writes the identify request into the slot's TxEncBuf and queues it on the slot's port.
void SendIdentifyRequest(uint8_t Slot);

// Handles the frame in the slot's FrameBuf as an identify answer.
void HandleIdentifyAnswer(uint16_t FrameLen, uint8_t Slot);

// 0 when Packet[0..PacketLen-1] is an identify answer whose device name begins with the
// text in Name; Name then holds the received name. ResNotIdentified for a wrong marker, a
// name length of 0 or an answer too short for its name; else the difference of the first
// differing byte.
int CheckDeviceName(const uint8_t* Packet, uint16_t PacketLen, TDeviceNameBuf& Name,
                    uint8_t Offset);

// kFwUpgradeNeeded when the version in the device name sorts below the firmware file's
// version (FirmwareFile.FwVersion), else 0.
uint8_t CompareFwVersion(const QByteArray& Name);
