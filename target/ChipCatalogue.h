#pragma once
// The fixed catalogue of chip series and models, and the flash size that a model name
// encodes.
#include <QString>
#include <array>
#include <cstdint>
#include <span>

struct TChipSeries {
    const char* DisplayName;
    uint8_t SeriesCode;
    std::span<const char* const> Models;  // list position = model index
};

constexpr int kChipSeriesCount = 15;

// The series in display order.
extern const std::array<TChipSeries, kChipSeriesCount> ChipCatalogue;

// Flash size in KB that a model name encodes (its tenth character; "HC32F002" names
// have their own rule). Names shorter than ten characters get 1024 KB.
uint16_t FlashSizeOfName(const QString& Name);

// Names beginning "HC32F002" carry 0x80 in their model index.
bool IsHC32F002Name(const QString& Name);
