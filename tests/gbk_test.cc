// The GBK bytes that goboard writes, against the C library's converter.

#include "../src/gbk.h"

#include <gtest/gtest.h>

#include "../src/board/glyphs.h"
#include "expected.h"

namespace {

std::string utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | c >> 6);
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | c >> 12);
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

TEST(GbkTable, EveryEntryMatchesTheLibraryEncoder) {
  for (const gbk::Mapping& m : gbk::kTable) {
    std::string expected = to_gbk(utf8(m.code));
    std::string actual = {static_cast<char>(m.bytes >> 8),
                          static_cast<char>(m.bytes & 0xFF)};
    EXPECT_EQ(actual, expected) << "U+" << std::hex << static_cast<int>(m.code);
  }
}

// A hex escape runs on through any hex digits after it, so texts that mix
// Chinese and digits are where hand-written bytes go wrong.
TEST(GbkLiteral, MixedTextsMatchTheLibraryEncoder) {
  struct Case {
    std::string_view encoded;
    const char* utf8;
  };
  const Case cases[] = {
      {"入1"_gbk, "入1"},
      {"请输入0"_gbk, "请输入0"},
      {"规格: 19 ×19"_gbk, "规格: 19 ×19"},
      {"输入错误,请输入正数"_gbk, "输入错误,请输入正数"},
      {"***"_gbk, "***"},
      {""_gbk, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.encoded, to_gbk(c.utf8)) << c.utf8;
  EXPECT_EQ("入1"_gbk, std::string_view("\xC8\xEB"
                                        "1"));
}

// Each glyph in its place.  A board's bytes would show two glyphs that
// trade places too, but not which two; this names the row and column.
TEST(Glyphs, AreTheNineBoxDrawingCharactersInTheirPlaces) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(glyph(static_cast<RowClass>(r), static_cast<ColumnClass>(c)),
                expected_glyph(r, c))
          << "row class " << r << ", column class " << c;
    }
  }
}

}  // namespace
