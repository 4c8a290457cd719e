/*
 * Checks the INI text functions on whole files held in strings, so no file on disk is touched.
 * Each read row goes through FindValue. Each write row goes through WithValue, is compared byte
 * for byte with the expected text, and is then read back through FindValue. Separate tests cover
 * finding a section and refusing input that would break a line.
 */
#include "ini/ini_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/errors.h"
#include "settings/value_rules.h"
#include "test_support/test_support.h"

namespace storeconfig::ini {
namespace {

// Code page 936 characters whose trail byte is ']', '\' or a letter.
const std::string kTrailBracket = "\x81\x5D";    // trail byte ']'
const std::string kTrailBackslash = "\xB5\x5C";  // trail byte '\'
// This character and the next share the lead byte 0xC4 and differ only as 'A' (0x41) and 'a'
// (0x61) do. Folding case byte by byte would make them equal, though they are two different
// characters.
const std::string kTrailCapitalA = "\xC4\x41";   // trail byte 'A'
const std::string kTrailSmallA = "\xC4\x61";     // trail byte 'a'

struct ReadCase {
  const char* name;
  std::string file;
  std::string section;
  std::string key;
  std::optional<std::string> value;  // nothing: the default is returned
};

// GoogleTest finds this overload through the argument's namespace when it prints a parameter;
// without it a failure would show the struct's raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// Lengths around the 2047-byte read limit: one below, exactly at it, and well above. They must
// stay above the tables, whose rows copy them: objects in one source file are initialized in the
// order they are defined.
const std::string k2046(2046, 'x');
const std::string k2047(2047, 'y');
const std::string k3000(3000, 'z');

// The first match decides, even when it yields nothing. In "[s]\nK\nK=2\n" the bare K ends the
// search, and in duplicate_sections_first_searched the first [s] hides the K=2 under the later
// [S]. At the length limit, 2047 'y' and a 'w' make 2048 bytes, of which the first 2047 come back.
const ReadCase kReadCases[] = {
    {"plain", "[server]\r\nDATABASEL=db1\r\n", "server", "DATABASEL", "db1"},
    {"names_ignore_case", "[SeRvEr]\nDatabaseL=x\n", "server", "DATABASEL", "x"},
    {"blanks_around_key_and_value", "[s]\n \t K \t= \t a b \t\n", "s", "K", "a b"},
    {"blanks_inside_brackets", "[ s\t]\nK=1\n", "s", "K", "1"},
    {"text_after_bracket", "[s] ; note\nK=1\n", "s", "K", "1"},
    {"leading_blanks_before_section", "  [s]\nK=1\n", "s", "K", "1"},
    {"double_quotes", "[s]\nK=\"a b\"\n", "s", "K", "a b"},
    {"single_quotes", "[s]\nK= 'a' \n", "s", "K", "a"},
    {"mismatched_quotes_stay", "[s]\nK=\"a'\n", "s", "K", "\"a'"},
    {"lone_quote_stays", "[s]\nK=\"\n", "s", "K", "\""},
    {"empty_quotes", "[s]\nK=''\n", "s", "K", ""},
    {"inner_quotes_stay", "[s]\nK=a\"b\"\n", "s", "K", "a\"b\""},
    {"empty_value", "[s]\nK=\n", "s", "K", ""},
    {"value_with_equals", "[s]\nK=a=b\n", "s", "K", "a=b"},
    {"comment_line", "[s]\n;K=1\n  ; K=2\nK=3\n", "s", "K", "3"},
    {"semicolon_in_value", "[s]\nK=a;b\n", "s", "K", "a;b"},
    {"hash_is_no_comment", "[s]\n#K=1\nK=#2\n", "s", "K", "#2"},
    {"hash_names_another_key", "[s]\n#K=1\n", "s", "#K", "1"},
    {"line_without_equals", "[s]\nK\n", "s", "K", std::nullopt},
    {"line_without_equals_comes_first", "[s]\nK\nK=2\n", "s", "K", std::nullopt},
    {"duplicate_keys_first_wins", "[s]\nK=1\nK=2\n", "s", "K", "1"},
    {"duplicate_sections_first_searched", "[s]\nA=1\n[t]\n[S]\nK=2\n", "s", "K", std::nullopt},
    {"duplicate_sections_first_value", "[s]\nK=1\n[s]\nK=2\n", "s", "K", "1"},
    {"key_in_other_section", "[t]\nK=1\n", "s", "K", std::nullopt},
    {"key_before_any_section", "K=1\n[s]\n", "s", "K", std::nullopt},
    {"missing_section", "[t]\nK=1\n", "s", "K", std::nullopt},
    {"empty_file", "", "s", "K", std::nullopt},
    {"bracket_without_close_is_no_section", "[s\nK=1\n", "s", "K", std::nullopt},
    {"lf", "[s]\nA=1\nK=2\n", "s", "K", "2"},
    {"lone_cr", "[s]\rA=1\rK=2\r", "s", "K", "2"},
    {"crlf", "[s]\r\nA=1\r\nK=2\r\n", "s", "K", "2"},
    {"lf_cr_is_two_line_ends", "[s]\n\rK=2\n\r", "s", "K", "2"},
    {"no_final_line_end", "[s]\nK=2", "s", "K", "2"},
    {"value_2046", "[s]\nK=" + k2046 + "\n", "s", "K", k2046},
    {"value_2047", "[s]\nK=" + k2047 + "\n", "s", "K", k2047},
    {"value_2048_cut", "[s]\nK=" + k2047 + "w\n", "s", "K", k2047},
    {"value_3000_cut", "[s]\nK=" + k3000 + "\n", "s", "K", k3000.substr(0, 2047)},
    // Double-byte characters: the trail byte is never a bracket, nor folded.
    {"trail_bracket_in_section", "[" + kTrailBracket + "]\nK=1\n", kTrailBracket, "K", "1"},
    {"trail_bracket_not_the_end", "[" + kTrailBracket + "x]\nK=1\n", kTrailBracket + "x", "K", "1"},
    {"trail_backslash_in_value", "[s]\nK=" + kTrailBackslash + "\n", "s", "K", kTrailBackslash},
    {"trail_letter_not_folded", "[s]\n" + kTrailCapitalA + "=1\n", "s", kTrailSmallA, std::nullopt},
    {"trail_letter_exact", "[s]\n" + kTrailCapitalA + "B=1\n", "s", kTrailCapitalA + "b", "1"},
    {"trail_letter_in_section", "[" + kTrailCapitalA + "]\nK=1\n", kTrailSmallA, "K", std::nullopt},
    {"chinese_value", "[unitsinfo]\nUNITNAME=\xB5\xA5\xCE\xBB\n", "unitsinfo", "UNITNAME",
     "\xB5\xA5\xCE\xBB"},
    {"invalid_bytes_kept", "[s]\nK=\x80\xFF\x81\n", "s", "K", "\x80\xFF\x81"},
};

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, FindsTheValueThePlatformReads) {
  const ReadCase& c = GetParam();
  // Comparing optionals keeps a missing key apart from an empty value: "K=" must give "", while a
  // file without K must give nothing.
  EXPECT_EQ(FindValue(c.file, c.section, c.key), c.value);
}

// Makes each row a test of its own, so a failing row does not keep the others from running.
INSTANTIATE_TEST_SUITE_P(Ini, IniRead, ::testing::ValuesIn(kReadCases), test_support::CaseName());

// One call of WithValue on the text `before`.
struct WriteCase {
  const char* name;
  std::string before;
  std::string section;
  std::string key;
  std::string value;
  // The whole expected file, not just the changed line, so a byte altered anywhere else fails the
  // row.
  std::string after;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

// Added lines take the line end of the file's first line: "x\ny\r\n" gets "\n", and a file with no
// line end gets "\r\n". A new key goes right after the section's last key, ahead of the blank
// lines and comments that lead to the next section. Replacing keeps the spacing before the value
// but drops old quotes and trailing blanks: "K  =  old  " becomes "K  =  new".
const WriteCase kWriteCases[] = {
    {"new_file", "", "server", "SERVERIPL", "v", "[server]\r\nSERVERIPL=v\r\n"},
    {"replace", "[s]\r\nK=old\r\nL=1\r\n", "s", "K", "new", "[s]\r\nK=new\r\nL=1\r\n"},
    {"replace_keeps_spacing_before_value", "  [s]\n\tK  =  old  \n", "s", "k", "new",
     "  [s]\n\tK  =  new\n"},
    {"replace_keeps_key_spelling", "[S]\nkEy=1\n", "s", "KEY", "2", "[S]\nkEy=2\n"},
    {"replace_quoted", "[s]\nK=\"old\"\n", "s", "K", "new", "[s]\nK=new\n"},
    {"replace_with_empty", "[s]\nK=old\n", "s", "K", "", "[s]\nK=\n"},
    {"replace_without_final_line_end", "[s]\nK=old", "s", "K", "new", "[s]\nK=new"},
    {"replace_line_without_equals", "[s]\n  K  \nL=1\n", "s", "K", "v", "[s]\n  K=v\nL=1\n"},
    {"replace_first_duplicate", "[s]\nK=1\nK=2\n", "s", "K", "3", "[s]\nK=3\nK=2\n"},
    {"replace_in_first_duplicate_section", "[s]\nK=1\n[s]\nK=2\n", "s", "K", "3",
     "[s]\nK=3\n[s]\nK=2\n"},
    {"add_to_first_duplicate_section", "[s]\nA=1\n[t]\n[s]\nK=2\n", "s", "K", "3",
     "[s]\nA=1\nK=3\n[t]\n[s]\nK=2\n"},
    {"add_after_last_key", "[s]\r\nA=1\r\n\r\n; about t\r\n[t]\r\nB=2\r\n", "s", "K", "v",
     "[s]\r\nA=1\r\nK=v\r\n\r\n; about t\r\n[t]\r\nB=2\r\n"},
    {"add_after_key_without_equals", "[s]\nA\n\n", "s", "K", "v", "[s]\nA\nK=v\n\n"},
    {"add_to_empty_section", "[s]\n\n[t]\n", "s", "K", "v", "[s]\nK=v\n\n[t]\n"},
    {"add_to_section_on_last_line", "[t]\n[s]", "s", "K", "v", "[t]\n[s]\nK=v\n"},
    {"add_after_last_line_without_end", "[s]\nA=1", "s", "K", "v", "[s]\nA=1\nK=v\n"},
    {"add_section", "[t]\nA=1\n", "s", "K", "v", "[t]\nA=1\n[s]\nK=v\n"},
    {"add_section_adds_final_line_end", "[t]\r\nA=1", "s", "K", "v",
     "[t]\r\nA=1\r\n[s]\r\nK=v\r\n"},
    {"add_section_lone_cr", "[t]\rA=1\r", "s", "K", "v", "[t]\rA=1\r[s]\rK=v\r"},
    {"line_end_of_first_line", "x\ny\r\n", "s", "K", "v", "x\ny\r\n[s]\nK=v\n"},
    {"file_without_line_end", "; note", "s", "K", "v", "; note\r\n[s]\r\nK=v\r\n"},
    {"other_bytes_kept",
     "\xFF\x80 junk \t\r\n[s]\r\n;c\r\n A = x \r\nK=old\r\n\r\n[t]\r\nK=keep\r\n", "s", "K", "new",
     "\xFF\x80 junk \t\r\n[s]\r\n;c\r\n A = x \r\nK=new\r\n\r\n[t]\r\nK=keep\r\n"},
    {"trail_bracket_section", "[" + kTrailBracket + "]\nK=1\n", kTrailBracket, "K", "2",
     "[" + kTrailBracket + "]\nK=2\n"},
    {"trail_letter_section_differs", "[" + kTrailCapitalA + "]\nK=1\n", kTrailSmallA, "K", "2",
     "[" + kTrailCapitalA + "]\nK=1\n[" + kTrailSmallA + "]\nK=2\n"},
    {"bracket_without_close_is_a_key", "[s]\n[x\n", "s", "K", "v", "[s]\n[x\nK=v\n"},
};

class IniWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWrite, ChangesOnlyTheValue) {
  const WriteCase& c = GetParam();
  const std::string after = WithValue(c.before, c.section, c.key, c.value);
  EXPECT_EQ(after, c.after);
  // Reading back works only for values that a read returns unchanged. A row whose value has outer
  // quotes, outer blanks or more than 2047 bytes would fail here even if the written text were
  // right.
  EXPECT_EQ(FindValue(after, c.section, c.key), c.value);
}

INSTANTIATE_TEST_SUITE_P(Ini, IniWrite, ::testing::ValuesIn(kWriteCases), test_support::CaseName());

TEST(Ini, HasSection) {
  EXPECT_TRUE(HasSection("; c\n [Server] \nK=1\n", "server"));
  EXPECT_TRUE(HasSection("[t]\n[unitsinfo]", "UNITSINFO"));
  // None of these lines opens the section: a longer name, a commented header, a key of the same
  // name, and a bracket that is never closed.
  EXPECT_FALSE(HasSection("[servers]\n;[server]\nserver=1\n[server\n", "server"));
  EXPECT_FALSE(HasSection("", "server"));
}

// A line break or NUL would add lines to the file: refused, naming the key.
TEST(Ini, RefusesLineBreaksAndNul) {
  // The explicit length 3 keeps the NUL inside the string. Built from the pointer alone it would
  // stop there and be plain "a", which breaks no rule.
  for (const std::string& bad :
       {std::string("a\rb"), std::string("a\nb"), std::string("a\0b", 3)}) {
    // Puts the bad text into the section, the key and the value in turn, which with three bad
    // strings makes nine refusals.
    for (int where = 0; where < 3; ++where) {
      const std::string section = where == 0 ? bad : "s";
      const std::string key = where == 1 ? bad : "USERIDSAL";
      const std::string value = where == 2 ? bad : "v";
      try {
        WithValue("[s]\nK=1\n", section, key, value);
        // FAIL() returns from the test, so the first accepted input ends it and later combinations
        // are not tried.
        FAIL() << "accepted " << where;
      } catch (const ValueRefused& e) {
        // When the key itself is the bad text, the message cannot contain USERIDSAL, so that round
        // checks only that the exception is thrown.
        if (where != 1) {
          EXPECT_NE(std::string(e.what()).find("USERIDSAL"), std::string::npos) << e.what();
        }
      }
    }
  }
}

}  // namespace
}  // namespace storeconfig::ini
