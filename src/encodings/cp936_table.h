// Code page 936 as Windows has it, in tables the build writes from the C
// library's own converter (cp936_table_generator.cpp): the character each
// code reads as and the code each character of the basic plane writes as.
#pragma once

#include <cstddef>
#include <cstdint>

namespace storeconfig::encodings {

// A code that reads as no character, a character without a code.
inline constexpr char16_t kNoCharacter = 0xFFFF;
inline constexpr std::uint16_t kNoCode = 0xFFFF;

// The two-byte codes: a lead byte and a trail byte (code_page.h), the
// cells of 0x7F among them empty.
inline constexpr unsigned kFirstLead = 0x81, kLastLead = 0xFE;
inline constexpr unsigned kFirstTrail = 0x40, kLastTrail = 0xFE;
inline constexpr std::size_t kTrailCount = kLastTrail - kFirstTrail + 1;
inline constexpr std::size_t kDoubleByteCodes = (kLastLead - kFirstLead + 1) * kTrailCount;

// The character of each single byte.
extern const char16_t kSingleByteCharacters[0x100];
// The character of lead `l` and trail `t` at (l - kFirstLead) * kTrailCount
// + (t - kFirstTrail).
extern const char16_t kDoubleByteCharacters[kDoubleByteCodes];
// The code of each character: a single byte below 0x100, else lead << 8 |
// trail.
extern const std::uint16_t kCodes[0x10000];

}  // namespace storeconfig::encodings
