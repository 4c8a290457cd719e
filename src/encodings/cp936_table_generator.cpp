// Writes the code page 936 table the store's converter reads on Linux
// (encodings/cp936_table.h), at build time, from the C library's own
// converter (iconv, "CP936") and the codes it refuses but Windows reads as
// private-use characters: the user-defined areas, the unassigned cells of
// the symbol rows and the single byte 0xFF. A run of the program needs no
// iconv module then, and reads and writes every code as Windows does.
//   cp936_table_generator <output.cpp>
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "encodings/code_page.h"
#include "encodings/cp936_table.h"

namespace {

using namespace storeconfig::encodings;

// A row of consecutive codes `lead` `first`..`last` that Windows reads as
// the private-use characters from `first_character` on, one after another.
struct PrivateUseRun {
  unsigned char lead, first, last;
  char16_t first_character;
};

constexpr PrivateUseRun kPrivateUseRuns[] = {
    {0xA1, 0x40, 0x7E, 0xE4C6}, {0xA1, 0x80, 0xA0, 0xE505}, {0xA2, 0x40, 0x7E, 0xE526},
    {0xA2, 0x80, 0xA0, 0xE565}, {0xA2, 0xAB, 0xB0, 0xE766}, {0xA2, 0xE3, 0xE4, 0xE76C},
    {0xA2, 0xEF, 0xF0, 0xE76E}, {0xA2, 0xFD, 0xFE, 0xE770}, {0xA3, 0x40, 0x7E, 0xE586},
    {0xA3, 0x80, 0xA0, 0xE5C5}, {0xA4, 0x40, 0x7E, 0xE5E6}, {0xA4, 0x80, 0xA0, 0xE625},
    {0xA4, 0xF4, 0xFE, 0xE772}, {0xA5, 0x40, 0x7E, 0xE646}, {0xA5, 0x80, 0xA0, 0xE685},
    {0xA5, 0xF7, 0xFE, 0xE77D}, {0xA6, 0x40, 0x7E, 0xE6A6}, {0xA6, 0x80, 0xA0, 0xE6E5},
    {0xA6, 0xB9, 0xC0, 0xE785}, {0xA6, 0xD9, 0xDF, 0xE78D}, {0xA6, 0xEC, 0xED, 0xE794},
    {0xA6, 0xF3, 0xF3, 0xE796}, {0xA6, 0xF6, 0xFE, 0xE797}, {0xA7, 0x40, 0x7E, 0xE706},
    {0xA7, 0x80, 0xA0, 0xE745}, {0xA7, 0xC2, 0xD0, 0xE7A0}, {0xA7, 0xF2, 0xFE, 0xE7AF},
    {0xA8, 0x96, 0xA0, 0xE7BC}, {0xA8, 0xBC, 0xBC, 0xE7C7}, {0xA8, 0xBF, 0xBF, 0xE7C8},
    {0xA8, 0xC1, 0xC4, 0xE7C9}, {0xA8, 0xEA, 0xFE, 0xE7CD}, {0xA9, 0x58, 0x58, 0xE7E2},
    {0xA9, 0x5B, 0x5B, 0xE7E3}, {0xA9, 0x5D, 0x5F, 0xE7E4}, {0xA9, 0x89, 0x95, 0xE7E7},
    {0xA9, 0x97, 0xA3, 0xE7F4}, {0xA9, 0xF0, 0xFE, 0xE801}, {0xAA, 0xA1, 0xFE, 0xE000},
    {0xAB, 0xA1, 0xFE, 0xE05E}, {0xAC, 0xA1, 0xFE, 0xE0BC}, {0xAD, 0xA1, 0xFE, 0xE11A},
    {0xAE, 0xA1, 0xFE, 0xE178}, {0xAF, 0xA1, 0xFE, 0xE1D6}, {0xD7, 0xFA, 0xFE, 0xE810},
    {0xF8, 0xA1, 0xFE, 0xE234}, {0xF9, 0xA1, 0xFE, 0xE292}, {0xFA, 0xA1, 0xFE, 0xE2F0},
    {0xFB, 0xA1, 0xFE, 0xE34E}, {0xFC, 0xA1, 0xFE, 0xE3AC}, {0xFD, 0xA1, 0xFE, 0xE40A},
    {0xFE, 0x50, 0x7E, 0xE815}, {0xFE, 0x80, 0xA0, 0xE844}, {0xFE, 0xA1, 0xFE, 0xE468},
};
constexpr unsigned char kLastByte = 0xFF;
constexpr char16_t kLastByteCharacter = 0xF8F5;

// The other side of each conversion is the C library's wide characters
// (UTF-32 in the machine's byte order), which it converts without a
// module of its own.
static_assert(sizeof(wchar_t) == 4);

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error("the C library has no CP936 converter");
  }
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // `in` converted whole, or nothing when the converter refuses it.
  std::optional<std::string> Convert(std::string in) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* source = in.data();
    std::size_t source_left = in.size();
    char buffer[64];
    char* target = buffer;
    std::size_t target_left = sizeof buffer;
    if (iconv(cd_, &source, &source_left, &target, &target_left) == static_cast<std::size_t>(-1) ||
        iconv(cd_, nullptr, nullptr, &target, &target_left) == static_cast<std::size_t>(-1) ||
        source_left != 0) {
      return std::nullopt;
    }
    return std::string(buffer, static_cast<std::size_t>(target - buffer));
  }

 private:
  iconv_t cd_;
};

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

// What `code` (one or two bytes) reads as: Windows' private-use character,
// else the C library's one character, else kNoCharacter.
char16_t Read(Iconv& reader, std::string_view code) {
  const auto lead = static_cast<unsigned char>(code[0]);
  if (code.size() == 1 && lead == kLastByte) return kLastByteCharacter;
  if (code.size() == 2) {
    const auto trail = static_cast<unsigned char>(code[1]);
    for (const PrivateUseRun& run : kPrivateUseRuns) {
      if (run.lead == lead && trail >= run.first && trail <= run.last) {
        return static_cast<char16_t>(run.first_character + (trail - run.first));
      }
    }
  }
  const auto wide = reader.Convert(std::string(code));
  if (!wide) return kNoCharacter;
  wchar_t c;
  if (wide->size() != sizeof c) {
    throw std::runtime_error("CP936 reads " + Hex(lead) + " as more than one character");
  }
  std::memcpy(&c, wide->data(), sizeof c);
  if (c < 0 || c >= 0xFFFF || (c >= 0xD800 && c < 0xE000)) {
    throw std::runtime_error("CP936 reads a code as U+" + Hex(static_cast<unsigned>(c)));
  }
  return static_cast<char16_t>(c);
}

// The code (kNoCode when none) `c` writes as: Windows' bytes for a
// private-use character, else the C library's.
std::uint16_t Write(Iconv& writer, char16_t c) {
  if (c == kLastByteCharacter) return kLastByte;
  for (const PrivateUseRun& run : kPrivateUseRuns) {
    const int offset = c - run.first_character;
    if (offset >= 0 && offset <= run.last - run.first) {
      return static_cast<std::uint16_t>(run.lead << 8 | (run.first + offset));
    }
  }
  const wchar_t wide = c;
  std::string in(sizeof wide, '\0');
  std::memcpy(in.data(), &wide, sizeof wide);
  const auto bytes = writer.Convert(in);
  if (!bytes) return kNoCode;
  const auto lead = static_cast<unsigned char>((*bytes)[0]);
  if (bytes->size() == 1 && !code_page::IsLeadByte(lead)) return lead;
  if (bytes->size() == 2 && code_page::IsLeadByte(lead) &&
      code_page::IsTrailByte(static_cast<unsigned char>((*bytes)[1]))) {
    return static_cast<std::uint16_t>(lead << 8 | static_cast<unsigned char>((*bytes)[1]));
  }
  throw std::runtime_error("CP936 writes U+" + Hex(c) + " as no one code");
}

void WriteArray(std::FILE* out, const char* type, const char* name, std::size_t size,
                const std::vector<unsigned>& values) {
  std::fprintf(out, "const %s %s[%zu] = {", type, name, size);
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::fprintf(out, "%s0x%X,", i % 16 == 0 ? "\n" : "", values[i]);
  }
  std::fprintf(out, "\n};\n\n");
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: cp936_table_generator <output.cpp>\n");
    return 2;
  }
  try {
    Iconv reader("WCHAR_T", "CP936");
    Iconv writer("CP936", "WCHAR_T");
    std::vector<unsigned> single_bytes, double_bytes, codes;
    for (unsigned byte = 0; byte < 0x100; ++byte) {
      single_bytes.push_back(Read(reader, std::string(1, static_cast<char>(byte))));
    }
    for (unsigned lead = kFirstLead; lead <= kLastLead; ++lead) {
      for (unsigned trail = kFirstTrail; trail <= kLastTrail; ++trail) {
        const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
        double_bytes.push_back(code_page::IsTrailByte(static_cast<unsigned char>(trail))
                                   ? Read(reader, code)
                                   : kNoCharacter);
      }
    }
    for (unsigned c = 0; c < 0x10000; ++c) codes.push_back(Write(writer, static_cast<char16_t>(c)));
    // The store reads text alike in code page 936, UTF-8 and ASCII files.
    for (unsigned byte = 0; byte < 0x80; ++byte) {
      if (single_bytes[byte] != byte || codes[byte] != byte) {
        throw std::runtime_error("CP936 reads the ASCII byte " + Hex(byte) + " otherwise");
      }
    }

    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) throw std::runtime_error(std::string("cannot write ") + argv[1]);
    std::fprintf(out,
                 "// Written by cp936_table_generator from the C library's CP936 and the\n"
                 "// private-use codes of Windows; not to be edited.\n"
                 "#include \"encodings/cp936_table.h\"\n\n"
                 "namespace storeconfig::encodings {\n\n");
    WriteArray(out, "char16_t", "kSingleByteCharacters", 0x100, single_bytes);
    WriteArray(out, "char16_t", "kDoubleByteCharacters", kDoubleByteCodes, double_bytes);
    WriteArray(out, "std::uint16_t", "kCodes", 0x10000, codes);
    std::fprintf(out, "}  // namespace storeconfig::encodings\n");
    if (std::fclose(out) != 0) throw std::runtime_error(std::string("cannot write ") + argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cp936_table_generator: %s\n", e.what());
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
