#pragma once
// One item of a console or file record: a text, a 32-bit integer, a double or a
// single-precision value. Texts are borrowed, never owned: the caller keeps
// them alive for the duration of the write.

#include <cstdint>
#include <string_view>

namespace quilar {

struct Item {
  enum class Kind { kText, kInteger, kDouble, kSingle };

  Kind kind = Kind::kText;
  std::string_view text;
  std::int32_t integer = 0;
  double real = 0.0;
  float single = 0.0f;

  static Item Text(std::string_view t) { return Item{Kind::kText, t, 0, 0.0, 0.0f}; }
  static Item Integer(std::int32_t v) { return Item{Kind::kInteger, {}, v, 0.0, 0.0f}; }
  static Item Double(double v) { return Item{Kind::kDouble, {}, 0, v, 0.0f}; }
  static Item Single(float v) { return Item{Kind::kSingle, {}, 0, 0.0, v}; }
};

}  // namespace quilar
