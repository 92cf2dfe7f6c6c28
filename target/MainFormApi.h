#pragma once
// What the target data and programmer link subsystems reach of the main window, through
// AppContext.TavrinKVQxFRM: the memory views, the serial numbers' advance and display form,
// and a few panels.
#include <QString>
#include <cstdint>

class QComboBox;
class QLabel;
struct TSlotSerial;

class TMainFormApi {
  public:
    virtual ~TMainFormApi() = default;

    // Memory views and checksum display.
    virtual void FillHexViewer(uint32_t StartAddr, uint32_t EndAddr) = 0;
    virtual void RedrawHexRows(uint32_t Offset) = 0;
    virtual void FillDataView() = 0;
    virtual void ShowOtpData() = 0;
    virtual void ShowImageChecksums(uint32_t StartAddr, uint32_t EndAddr) = 0;
    // A flash image loaded whole, its valid end found: the checksums, the valid end and
    // the flash view over ImageStartAddr..ImageEndAddr.
    virtual void ShowLoadedImage() = 0;

    // The serial number of the programmer on Slot once its chip got the number of Written
    // (its serial numbers on): one step of Written on.
    virtual void AdvanceSerialNumbers(uint8_t Slot, const TSlotSerial& Written) = 0;
    // A serial number as the serial fields show it.
    virtual QString SerialValueText(uint32_t Value) const = 0;

    // Controls.
    virtual QComboBox* PortList() = 0;                                // ComboBoxCOM
    virtual QLabel* InfoPanelLabel() = 0;                             // InfoPanel
    virtual void SetStatusPanel(int index, const QString& text) = 0;  // StatusBarX panels
    virtual QString ChipFieldText() const = 0;                        // MCUNameEdit
    virtual QString ProductText() const = 0;                          // ProductEdit
};
