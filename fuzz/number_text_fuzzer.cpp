// Fuzz target: the number texts and the input fields.
//
// The first eight bytes of the input are a double's bit pattern and the first
// four a float's (missing bytes are zero); each goes through every field kind
// (E15.7, G12.5, the free-form double text) and through DecimalDigits and
// RoundDigits. Every text must have its width and characters and equal the
// text built from the rules on the exact value (tests/numcheck); a G12.5 text
// that fits the seven columns of a real field must read back as the double
// nearest to it and print as the same field again. The whole input is also a
// record of the parameter file, read as an integer field and as a real field
// and held against fields read afresh by their rules (fuzz/reference_fields.h).

#include <bit>
#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/reference_fields.h"
#include "tests/numcheck/exact_decimal.h"
#include "tests/numcheck/field_rules.h"
#include "textio/decimal_digits.h"
#include "textio/free_form.h"
#include "textio/input_fields.h"
#include "textio/output_fields.h"

namespace {

[[noreturn]] void Fail(const char* what, std::uint64_t bits, std::string_view text) {
  std::fprintf(stderr, "number text fuzzer: %s (bits %016llx, text \"%.*s\")\n", what,
               static_cast<unsigned long long>(bits), static_cast<int>(text.size()), text.data());
  std::abort();
}

void Require(bool condition, const char* what, std::uint64_t bits, std::string_view text) {
  if (!condition) Fail(what, bits, text);
}

bool Only(std::string_view text, std::string_view allowed) {
  return text.find_first_not_of(allowed) == std::string_view::npos;
}

// A field of a value that is not finite: the name, then points.
bool IsNameAndPoints(std::string_view text) {
  for (const std::string_view name : {"1#INF", "1#IND", "1#QNAN", "1#SNAN"}) {
    if (text.substr(0, name.size()) == name && Only(text.substr(name.size()), ".")) return true;
  }
  return false;
}

constexpr std::string_view kNumberCharacters = " -.0123456789E+";

void CheckE15_7(std::uint32_t bits) {
  std::string text;
  quilar::AppendE15_7(text, std::bit_cast<float>(bits));
  Require(text.size() == 15, "E15.7 is 15 characters", bits, text);
  Require(Only(text, kNumberCharacters) || IsNameAndPoints(text), "E15.7 characters", bits, text);
  Require(text == numcheck::RuleE15_7(bits), "E15.7 differs from its rule", bits, text);
}

// A G12.5 text in fixed form that fits a real field is read back (the
// field's columns 10 to 16) as the double nearest to it, and that double has
// the same G12.5 text, unless the rounding carried it to 100000, which is
// printed in exponent form.
void CheckG12_5ReadsBack(std::uint64_t bits, const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t last = text.find_last_not_of(' ');
  const std::string visible = text.substr(first, last - first + 1);
  if (visible.size() > 7 || visible.find('E') != std::string::npos) return;
  const std::string record = std::string(9, ' ') + visible;
  double read = 0.0;
  Require(quilar::ReadRealField(record, read) == quilar::FieldStatus::kValue,
          "a G12.5 text does not read back", bits, text);
  Require(std::bit_cast<std::uint64_t>(read) ==
              std::bit_cast<std::uint64_t>(std::strtod(visible.c_str(), nullptr)),
          "a G12.5 text reads back as another double", bits, text);
  const std::size_t digits_before = visible.find('.') - (visible[0] == '-' ? 1 : 0);
  if (digits_before == 6) return;  // 100000.
  std::string again;
  quilar::AppendG12_5(again, read);
  Require(again == text, "a G12.5 text read back prints otherwise", bits, again);
}

void CheckG12_5(std::uint64_t bits) {
  std::string text;
  quilar::AppendG12_5(text, std::bit_cast<double>(bits));
  Require(text.size() == 12, "G12.5 is 12 characters", bits, text);
  Require(Only(text, kNumberCharacters) || IsNameAndPoints(text), "G12.5 characters", bits, text);
  Require(text == numcheck::RuleG12_5(bits), "G12.5 differs from its rule", bits, text);
  if (!quilar::IsNonFinite(std::bit_cast<double>(bits))) CheckG12_5ReadsBack(bits, text);
}

void CheckFreeForm(std::uint64_t bits) {
  std::string text;
  quilar::AppendDoubleText(text, std::bit_cast<double>(bits));
  Require(text.size() >= 17 && text.size() <= 24, "the double text is 17 to 24 characters", bits,
          text);
  Require(Only(text, kNumberCharacters) || IsNameAndPoints(text), "double text characters", bits,
          text);
  Require(text == numcheck::RuleFreeFormDouble(bits), "double text differs from its rule", bits,
          text);
}

// DecimalDigits is the exact value rounded to 17 digits, ties away from zero;
// RoundDigits rounds that half-up to k digits.
void CheckDigits(std::uint64_t bits, int k) {
  const double value = std::bit_cast<double>(bits);
  if (quilar::IsNonFinite(value)) return;
  quilar::DigitForm form = quilar::DecimalDigits(value);
  numcheck::Decimal rule = numcheck::RoundHalfUp(numcheck::ExactDouble(bits), 17);
  for (int pass = 0; pass < 2; ++pass) {
    const std::string_view digits(form.digits, static_cast<std::size_t>(form.count));
    const std::string expected = rule.digits.empty() ? "0" : rule.digits;
    Require(digits == expected, pass == 0 ? "DecimalDigits digits" : "RoundDigits digits", bits,
            digits);
    Require(form.exponent == rule.exponent, "exponent of the digits", bits, digits);
    Require(form.negative == rule.negative, "sign of the digits", bits, digits);
    quilar::RoundDigits(form, k);
    rule = numcheck::RoundHalfUp(rule, k);
  }
}

// The input as a record: its integer and real fields as the rules read them;
// the real field leaves no floating-point flag raised.
void CheckFields(std::string_view record) {
  std::int32_t integer = 0x5A5A5A5A;
  std::int32_t expected_integer = 0x5A5A5A5A;
  const auto integer_status = quilar::ReadIntegerField(record, integer);
  const auto expected_integer_status = quilar_fuzz::ReferenceInteger(record, expected_integer);
  Require(static_cast<int>(integer_status) == static_cast<int>(expected_integer_status),
          "status of an integer field", 0, record);
  Require(integer == expected_integer, "value of an integer field", 0, record);

  double real = 1.25;
  double expected_real = 1.25;
  std::feclearexcept(FE_ALL_EXCEPT);
  const auto real_status = quilar::ReadRealField(record, real);
  Require(std::fetestexcept(FE_ALL_EXCEPT) == 0, "a real field raised a flag", 0, record);
  const auto expected_real_status = quilar_fuzz::ReferenceReal(record, expected_real);
  Require(static_cast<int>(real_status) == static_cast<int>(expected_real_status),
          "status of a real field", 0, record);
  Require(std::bit_cast<std::uint64_t>(real) == std::bit_cast<std::uint64_t>(expected_real),
          "value of a real field", 0, record);

  const quilar::TextValue text = quilar::ReadTextField(record);
  std::string expected_text(quilar::RecordData(record).substr(
      std::min<std::size_t>(9, quilar::RecordData(record).size()), 12));
  expected_text.resize(12, ' ');
  Require(std::string_view(text.data(), text.size()) == expected_text, "text field", 0, record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint64_t double_bits = 0;
  std::uint32_t float_bits = 0;
  if (size > 0) {
    std::memcpy(&double_bits, data, std::min<std::size_t>(size, 8));
    std::memcpy(&float_bits, data, std::min<std::size_t>(size, 4));
  }
  CheckE15_7(float_bits);
  CheckG12_5(double_bits);
  CheckFreeForm(double_bits);
  CheckDigits(double_bits, size > 8 ? 1 + data[8] % 17 : 7);
  CheckFields(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
