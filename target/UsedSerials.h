#pragma once
// The serial numbers that went into chips since the program started: those the program
// sent in a program block and those that programmers working alone reported for their
// good chips. A command that would start a programmer from one of them is refused, so no
// number goes into two chips. The list lives as long as the program; nothing stores it.
#include <cstddef>
#include <cstdint>
#include <vector>

class TUsedSerials {
  public:
    void Add(uint32_t Number);
    bool Contains(uint32_t Number) const;
    void Clear();
    size_t Count() const { return sorted_.size(); }
    // The memory the list holds.
    size_t BytesHeld() const { return sorted_.capacity() * sizeof(uint32_t); }

  private:
    // Sorted, four bytes a number: a week of round-the-clock work (a million numbers)
    // takes a few megabytes, and a look-up is a binary search. An add moves only the
    // numbers above it; each programmer's numbers rise, so the highest are appended.
    std::vector<uint32_t> sorted_;
};

extern TUsedSerials UsedSerials;
