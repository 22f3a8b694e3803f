#pragma once

#include <array>
#include <cstddef>

// Where the radio keeps what the tool shows, and the counts and times both sides rely on.
namespace tmx9 {

// Registers of the parameter block that are no setting's (byte k of a parameter response body is
// register k); the settings' registers are in their rows.
namespace reg {
inline constexpr int kSerialNumber = 35;
inline constexpr int kSerialNumberLength = 6;
inline constexpr int kFirmwareVersion = 60;
inline constexpr int kFirmwareVersionLength = 5;
} // namespace reg

// The two generations' parameter blocks: 68 registers, and at least 69.
inline constexpr int kOlderBlockLength = 68;
inline constexpr int kNewerBlockLength = 69;

inline constexpr int kChannelCount = 10; // channels the tool shows and writes
inline constexpr int kRecordSize = 7;    // ASCII digits of one channel record
inline constexpr int kTableRecords = 20; // records in a channel table response

inline constexpr int kReadTimeoutMs = 3000; // a read request's answers, at the latest
inline constexpr int kFrameSpacingMs = 100; // after every write of a transmission

// Bytes of a whole answer to a read request: the parameter response of a newer radio and the
// channel table response, each with its 9 bytes of frame ("$$RI", marker, length, checksum, CR LF).
inline constexpr int kFrameOverhead = 9;
inline constexpr int kReadAnswerBytes =
    (kNewerBlockLength + kFrameOverhead) + (kTableRecords * kRecordSize + kFrameOverhead);

// The computer-side rates, in the order the window and tmx9ctl offer them: the default, then the
// others slowest first. The radio's own rates and 4800, which no radio is set to.
inline constexpr int kComputerRates[] = {115200, 4800, 9600, 19200, 38400};

template <std::size_t N> constexpr std::array<int, N> fastestFirst(const int (&rates)[N])
{
    std::array<int, N> sorted{};
    for (std::size_t i = 0; i < N; ++i) {
        std::size_t at = i;
        for (; at > 0 && sorted[at - 1] < rates[i]; --at)
            sorted[at] = sorted[at - 1];
        sorted[at] = rates[i];
    }
    return sorted;
}

// The same rates in the order a search tries them: fastest first, so that it starts at the
// default and reaches 4800, which no radio speaks, last.
inline constexpr std::array kSearchRates = fastestFirst(kComputerRates);
static_assert(kSearchRates[0] == kComputerRates[0]);

// What a search waits at each rate for the answer. A radio at 9600 needs 227 bytes x 10 bits
// (8N1) / 9600 baud = 236.5 ms on the wire for the whole answer; the simulated radio starts
// answering within 0.3 ms of the request (measured through a pseudo-terminal). 300 ms leaves
// about 60 ms for a slower radio and a busy computer, and keeps a search of all five rates
// on an empty port near 1.5 s.
inline constexpr int kSearchWaitMs = 300;
static_assert(kReadAnswerBytes * 10 * 1000 / 9600 + 1 < kSearchWaitMs);

} // namespace tmx9
