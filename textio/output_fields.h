#pragma once
// Fixed-width fields of the program's formats. Each function appends exactly
// the field's characters to `out`.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quilar {

// Integer text into `out`, which has room for its at most 11 characters
// ("-2147483648"); returns the end of the text.
char* PutIntegerText(char* out, std::int32_t value);

// Integer text: a minus sign for a negative value, then the digits; zero is "0".
void AppendIntegerText(std::string& out, std::int32_t value);

// Iw: integer text right-justified in `width`; w asterisks when it does not fit.
void AppendIntegerField(std::string& out, std::int32_t value, int width);

// The width of an E15.7 field.
inline constexpr std::size_t kE15_7Width = 15;

// E15.7 of a single-precision value.
void AppendE15_7(std::string& out, float value);

// The same 15 characters into `out`, which has room for them; returns out + 15.
char* PutE15_7(char* out, float value);

// G12.5 of a double-precision value.
void AppendG12_5(std::string& out, double value);

// A: the text exactly as stored.
void AppendTextField(std::string& out, std::string_view text);

// Aw: a w-character field; a shorter item is preceded by blanks, a longer one cut.
void AppendTextField(std::string& out, std::string_view text, int width);

// Non-finite value in a field of `width`: "1#INF", "1#IND", "1#QNAN" or "1#SNAN",
// then points up to the width.
void AppendNonFinite(std::string& out, double value, int width);

// Whether the value is an infinity or a NaN, judged by its bits alone so that no
// floating-point exception flag can be raised (a signalling NaN included).
bool IsNonFinite(double value);
bool IsNonFinite(float value);

// The text of a non-finite value: "1#INF" for an infinity, "1#IND" for the NaN of
// invalid arithmetic (sign bit and only the top fraction bit set), "1#QNAN" for
// another NaN with the top fraction bit set, "1#SNAN" for one with it clear.
std::string_view NonFiniteName(double value);
std::string_view NonFiniteName(float value);

}  // namespace quilar
