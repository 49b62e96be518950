// Texts joined at compile time, so that a run of fixed texts costs one
// write into the output buffer.

#ifndef GOBOARD_TEXT_H_
#define GOBOARD_TEXT_H_

#include <array>
#include <cstddef>
#include <string_view>

template <std::size_t N>
consteval std::size_t joined_size(const std::string_view (&parts)[N],
                                  std::string_view after = "") {
  std::size_t size = 0;
  for (std::string_view part : parts) size += part.size() + after.size();
  return size;
}

// The parts one after another, each followed by after:
// join<joined_size(parts, after)>(parts, after).
template <std::size_t Size, std::size_t N>
consteval std::array<char, Size> join(const std::string_view (&parts)[N],
                                      std::string_view after = "") {
  std::array<char, Size> text{};
  std::size_t n = 0;
  for (std::string_view part : parts) {
    for (char c : part) text[n++] = c;
    for (char c : after) text[n++] = c;
  }
  return text;
}

template <std::size_t Size>
constexpr std::string_view view(const std::array<char, Size>& text) {
  return {text.data(), text.size()};
}

#endif  // GOBOARD_TEXT_H_
