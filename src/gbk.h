// Compile-time conversion of the program's UTF-8 texts to GBK bytes.
//
// The console that goboard writes to reads GBK (code page 936), while the
// source stays readable UTF-8.  "菜单"_gbk is a std::string_view of the GBK
// bytes of 菜单, computed by the compiler.  Only the characters that the
// program uses are known; any other character is a compile-time error, so
// the table can never silently miss one.

#ifndef GOBOARD_GBK_H_
#define GOBOARD_GBK_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gbk {

struct Mapping {
  char32_t code;
  std::uint16_t bytes;  // lead byte in the high half
};

// Every non-ASCII character that goboard writes, with its GBK bytes.  The
// tests check each entry against the C library's own GBK encoder.
inline constexpr Mapping kTable[] = {
    {U'\u00D7', 0xA1C1},  // ×
    {U'\u250F', 0xA9B3},  // ┏
    {U'\u2513', 0xA9B7},  // ┓
    {U'\u2517', 0xA9BB},  // ┗
    {U'\u251B', 0xA9BF},  // ┛
    {U'\u2520', 0xA9C4},  // ┠
    {U'\u2528', 0xA9CC},  // ┨
    {U'\u252F', 0xA9D3},  // ┯
    {U'\u2537', 0xA9DB},  // ┷
    {U'\u253C', 0xA9E0},  // ┼
    {U'\u4E3A', 0xCEAA},  // 为
    {U'\u4E49', 0xD2E5},  // 义
    {U'\u4F60', 0xC4E3},  // 你
    {U'\u5165', 0xC8EB},  // 入
    {U'\u51FA', 0xB3F6},  // 出
    {U'\u5355', 0xB5A5},  // 单
    {U'\u5370', 0xD3A1},  // 印
    {U'\u56F4', 0xCEA7},  // 围
    {U'\u5B9A', 0xB6A8},  // 定
    {U'\u5BBD', 0xBFED},  // 宽
    {U'\u5EA6', 0xB6C8},  // 度
    {U'\u6253', 0xB4F2},  // 打
    {U'\u62E9', 0xD4F1},  // 择
    {U'\u6570', 0xCAFD},  // 数
    {U'\u683C', 0xB8F1},  // 格
    {U'\u68CB', 0xC6E5},  // 棋
    {U'\u6B63', 0xD5FD},  // 正
    {U'\u7684', 0xB5C4},  // 的
    {U'\u76D8', 0xC5CC},  // 盘
    {U'\u81EA', 0xD7D4},  // 自
    {U'\u83DC', 0xB2CB},  // 菜
    {U'\u8981', 0xD2AA},  // 要
    {U'\u89C4', 0xB9E6},  // 规
    {U'\u8BA4', 0xC8CF},  // 认
    {U'\u8BEF', 0xCEF3},  // 误
    {U'\u8BF7', 0xC7EB},  // 请
    {U'\u8F93', 0xCAE4},  // 输
    {U'\u9000', 0xCDCB},  // 退
    {U'\u9009', 0xD1A1},  // 选
    {U'\u9519', 0xB4ED},  // 错
    {U'\u957F', 0xB3A4},  // 长
    {U'\u9700', 0xD0E8},  // 需
    {U'\u9ED8', 0xC4AC},  // 默
};

// A string literal as a template argument.
template <std::size_t N>
struct Literal {
  char text[N];
  constexpr Literal(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  [[nodiscard]] constexpr std::string_view view() const {
    return {text, N - 1};
  }
};

}  // namespace gbk

// "文字"_gbk: the GBK bytes of a UTF-8 literal, as a std::string_view.
template <gbk::Literal s>
constexpr std::string_view operator""_gbk();

// -----------------------------------------------------------------------------
// Implementation details follow; nothing below is for the program's use.
// -----------------------------------------------------------------------------

namespace gbk::internal {

// Calling either of these from a constant expression stops the
// compilation: it is how the encoder reports bad input.  Left undefined,
// they make any call at run time a link error.
void character_not_in_table();
void malformed_utf8();

// Decodes the UTF-8 character at s[i] and advances i past it.  decode()
// and lookup() are constexpr rather than consteval: clang 14 refuses a
// consteval call with run-time arguments inside encode(), a consteval
// function template, where the standard allows it.
constexpr char32_t decode(std::string_view s, std::size_t& i) {
  auto byte = [&](std::size_t k) -> char32_t {
    return static_cast<unsigned char>(s[k]);
  };
  char32_t c = byte(i);
  std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  if (c >= 0x80 && (c < 0xC2 || c > 0xF4)) malformed_utf8();
  if (i + length > s.size()) malformed_utf8();
  if (length > 1) c &= 0x3Fu >> (length - 1);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) malformed_utf8();
    c = c << 6 | (byte(i + k) & 0x3F);
  }
  i += length;
  return c;
}

constexpr std::uint16_t lookup(char32_t c) {
  for (const Mapping& m : kTable)
    if (m.code == c) return m.bytes;
  character_not_in_table();
  return 0;
}

consteval std::size_t encoded_size(std::string_view s) {
  std::size_t size = 0;
  for (std::size_t i = 0; i < s.size();) size += decode(s, i) < 0x80 ? 1u : 2u;
  return size;
}

template <Literal s>
consteval auto encode() {
  constexpr std::string_view utf8 = s.view();
  std::array<char, encoded_size(utf8)> out{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = decode(utf8, i);
    if (c < 0x80) {
      out[n++] = static_cast<char>(c);
    } else {
      std::uint16_t b = lookup(c);
      out[n++] = static_cast<char>(b >> 8);
      out[n++] = static_cast<char>(b & 0xFF);
    }
  }
  return out;
}

template <Literal s>
inline constexpr auto kEncoded = encode<s>();

}  // namespace gbk::internal

template <gbk::Literal s>
constexpr std::string_view operator""_gbk() {
  return {gbk::internal::kEncoded<s>.data(), gbk::internal::kEncoded<s>.size()};
}

#endif  // GOBOARD_GBK_H_
