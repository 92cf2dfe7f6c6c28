#pragma once
// Start and end of an operation on a slot, and the 10 ms tick that counts time-outs
// and moves the time-driven gauges. One routine serves the four slots.
#include <cstdint>

#include "target/SharedRecords.h"

// Begins an operation: Ticks 0 gives a time-out of 500 and a gauge of Total; other
// Ticks give that time-out and gauge maximum. The caller sets SlotOperation first.
void StartSlotOperation(uint16_t Ticks, uint16_t Total, uint8_t Slot);
// Ends an operation: Failed 0 is success (gauge blue), any other value failure (red).
// A firmware upgrade that ends failed, here or by its time-out, forgets its programmer.
void EndSlotOperation(uint8_t Failed, uint8_t Slot);
// Start of the OTP read on slot 0: drops pending received bytes.
void StartOperationSlot1(uint16_t GaugeMax);
// Time-out end of a slot (StopOperationSlot1..4 of the original, one routine).
void StopOperationSlot(bool Failed, uint8_t Slot);
// One tick of the main window's 10 ms timer over the four slots.
void TickSlotTimeouts();

// Takes the current serial-number settings, with the slot's own number, for the operation
// that a command starts on the slot: its program packets and its verify keep to them until
// it ends, whatever the serial page or the collection of another command says meanwhile.
// Written: the operation puts the number into chips or the programmer, so no other may
// start from it meanwhile.
void HoldSlotSerial(uint8_t Slot, bool Written);
// The serial-number settings for the slot's packets and verify: those its operation took,
// or the current ones when it took none.
TSlotSerial SlotSerialSettings(uint8_t Slot);
// The slot's number has gone out in a program block: it is used, whatever the run does
// afterwards. It joins the used numbers, and the programmer's field moves on from it by
// the step the run started with, once a run.
void UseUpSlotSerial(uint8_t Slot);

// While it lives, the slot's time-out does not run: an answer handler waits for the
// operator, not for the programmer.
class TSlotTimeoutHold {
  public:
    explicit TSlotTimeoutHold(uint8_t Slot);
    ~TSlotTimeoutHold();
    TSlotTimeoutHold(const TSlotTimeoutHold&) = delete;
    TSlotTimeoutHold& operator=(const TSlotTimeoutHold&) = delete;

  private:
    uint8_t slot_;
};
