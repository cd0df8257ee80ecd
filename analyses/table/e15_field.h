#pragma once
// A value field of a result file: the E15.7 text of a single-precision number,
// right-justified in 15 characters ("   .3600000E+04", "  -.1234560E+03").

#include <cstddef>
#include <optional>
#include <string_view>

namespace quilar::table {

inline constexpr std::size_t kFieldWidth = 15;

// The single-precision value nearest to the field's decimal text; nothing when
// the 15 characters are not blanks followed by [-].dddddddE±dd.
std::optional<float> ParseE15Field(std::string_view field);

// The shortest text that reads back as the same single-precision value, so a
// CSV reader gets exactly the number the result file holds. `out` must have
// room for kNumberTextMax characters; returns the end of the text.
inline constexpr std::size_t kNumberTextMax = 24;
char* PutNumberText(char* out, float value);

}  // namespace quilar::table
