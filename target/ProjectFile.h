#pragma once
// Project files (".tvj"): the chosen chip, the settings, the configuration record, the
// flash image and the OTP data in one file, read back and restored into the records.
//
// A load reads the whole file into memory and parses it into a staging copy; the shared
// records change only when the file is good (code 0). A save builds the whole file in
// memory and writes it through a temporary file, so an existing project is replaced only
// by a complete one. A file that cannot be read or written raises EInOutError.
#include <QString>
#include <cstdint>

// Masks of the three text fields of the header and of the three section tags. Only this
// program's writer and reader need to agree on them.
constexpr uint8_t PrjTextMask = 0x1F;
constexpr uint8_t PrjTagMaskCfg = 0x13;
constexpr uint8_t PrjTagMaskMfm = 0x27;
constexpr uint8_t PrjTagMaskEep = 0x39;

// Result codes of LoadProjectFile.
constexpr uint8_t PrjOk = 0;
constexpr uint8_t PrjBadSignature = 5;
constexpr uint8_t PrjBadCfgTag = 10;
constexpr uint8_t PrjBadMfmTag = 13;
constexpr uint8_t PrjBadEepTag = 15;
constexpr uint8_t PrjBadSum = 16;
// Sizes no file of this program has: an MFM length of 0, above the flash image or not
// whole KiB; an OTP count or data area size above the OTP image.
constexpr uint8_t PrjBadFlashLength = PrjBadMfmTag;
constexpr uint8_t PrjBadOtpSize = PrjBadEepTag;

// Layout.
constexpr char PrjSignature[] = "Quorel";
constexpr uint8_t PrjFormatVersion = 1;
constexpr uint32_t kPrjHeaderSize = 354;
constexpr uint32_t kPrjKeySize = 2049;
constexpr uint32_t kPrjSaltSpan = 1024;  // data bytes per salt, and the key bytes in use
constexpr uint32_t kPrjCfgDataSize = 1024;
constexpr uint32_t kPrjClosingBytes = 256;
constexpr uint32_t kPrjOtpStageSize = 4096;  // the OTP image; larger counts are refused
// Offsets of the header fields that the program looks at.
constexpr uint32_t kPrjChipNameAt = 24;
constexpr uint32_t kPrjChipNameWidth = 20;
constexpr uint32_t kPrjObjFileNameAt = 44;
constexpr uint32_t kPrjObjFileNameWidth = 48;
constexpr uint32_t kPrjEditionAt = 8;
constexpr uint32_t kPrjEditionWidth = 16;
constexpr uint32_t kPrjFlashBytesAt = 258;
constexpr uint32_t kPrjDataAreaSizeAt = 262;
constexpr uint32_t kPrjKindByteAt = 305;
constexpr uint32_t kPrjKeyAt = kPrjHeaderSize;
constexpr uint32_t kPrjCfgTagAt = kPrjKeyAt + kPrjKeySize;

// Writes the project file. The caller has collected the settings, computed the option-byte
// sums and set SerialViewFlags; TypeCode selects the edition name. Ends with the message
// "Created Project File : " + FileName and the same information line.
void SaveProjectFile(const QString& FileName, uint8_t TypeCode);
// Reads and tests the file; on code 0 fills the header fields, CfgBlock, the flash image
// and the OTP stage. Shows the message of the code and returns it.
uint8_t LoadProjectFile(const QString& FileName);
// The edition name that the header records for a programmer type code.
QString GetEditionName(uint8_t Code);
// Fills the OTP stage for a save and returns its count: the DataAreaSize bytes of the
// data area image (none when the chip has no data area).
uint16_t StageOtpData();
// The OTP stage as the last save or successful load left it.
const uint8_t* PrjOtpStageBytes();

// The restore after a successful load: the configuration record's fields into the
// setting records (with the data area and valid end addresses derived from them), and the
// option bytes and OTP data into their images.
void UnpackCfgBlock();
void RestorePrjBuffers();
// The protection request of the project, after the chip change and RestorePrjBuffers:
// taken from the restored option bytes and the record as saved (the chip change has reset
// ProtectFlags since the unpack).
void RestorePrjProtection();
