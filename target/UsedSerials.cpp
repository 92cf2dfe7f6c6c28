#include "target/UsedSerials.h"

#include <algorithm>

TUsedSerials UsedSerials;

void TUsedSerials::Add(uint32_t Number) {
    const auto at = std::lower_bound(sorted_.begin(), sorted_.end(), Number);
    if (at != sorted_.end() && *at == Number) return;
    if (sorted_.size() == sorted_.capacity()) {
        // A quarter more at a time, not twice: the list stays within a quarter of its size.
        const size_t index = static_cast<size_t>(at - sorted_.begin());
        sorted_.reserve(sorted_.size() + sorted_.size() / 4 + 1024);
        sorted_.insert(sorted_.begin() + static_cast<std::ptrdiff_t>(index), Number);
        return;
    }
    sorted_.insert(at, Number);
}

bool TUsedSerials::Contains(uint32_t Number) const {
    return std::binary_search(sorted_.begin(), sorted_.end(), Number);
}

void TUsedSerials::Clear() {
    sorted_.clear();
    sorted_.shrink_to_fit();
}
