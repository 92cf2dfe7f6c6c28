#pragma once
// Makes programmer firmware files "TavrinKVQ.KBN": the inverse of the system's loader.
// Good files for the demonstration and for tests, and damaged ones on request.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "link/FirmwareUpgrade.h"

// The fields of a file, before the sum is taken. Lengths of KeyTable, ScrambledImage and
// Trailer that differ from the layout are cut or filled with zeros.
struct TFwFileParts {
    std::string Version;  // at most kFwVersionLength bytes; zero-filled
    uint16_t HeaderKey = 0;
    uint16_t EndAddr = kFwBaseAddr + kFwBlockUnits;
    uint16_t DataSize = 0;
    std::array<uint8_t, 2> Free{};        // the two bytes that the loader neither reads nor sums
    std::string Description;              // at most kFwDescriptionLength bytes; zero-filled
    std::vector<uint8_t> KeyTable;        // kFwKeyTableLength bytes
    std::vector<uint8_t> ScrambledImage;  // FwImageLength(DataSize) bytes
    std::vector<uint8_t> Trailer;         // kFwTrailerLength bytes
};

// Lays the parts out and closes the file with the sum of its bytes.
std::vector<uint8_t> ComposeFirmwareFile(const TFwFileParts& Parts);

// Scrambles a plain image with a key table in groups of four bytes; the result is padded
// with erased bytes (0xFF before scrambling) to FwImageLength of the image's length.
std::vector<uint8_t> ScrambleFirmwareImage(std::span<const uint8_t> Plain,
                                           std::span<const uint8_t> KeyTable);

enum class TFwDamage {
    None,
    Tag,   // one tag byte wrong
    Sum,   // the stored sum one too high
    Size,  // a consistent file whose image, trailer and sum do not fit 64 KiB
    End,   // a consistent file whose end address lies above the buffer's reach
};

struct TFwBuildInput {
    std::string Version;
    std::vector<uint8_t> Image;
    uint16_t EndAddr = kFwBaseAddr + kFwBlockUnits;
    uint32_t Seed = 1;  // header key, key table, free bytes and trailer come from it
    TFwDamage Damage = TFwDamage::None;
};

// A whole file from a version text and a plain image.
std::vector<uint8_t> BuildFirmwareFile(const TFwBuildInput& Input);

// Reasons why the input would give a file that the loader refuses or that leaves part of
// the upgrade range without image bytes; empty when there are none. Damage is ignored.
std::vector<std::string> CheckFirmwareInput(const TFwBuildInput& Input);
