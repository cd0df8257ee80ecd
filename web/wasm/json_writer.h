#pragma once
// A JSON document written front to back, for the page's answers from the
// WebAssembly module. Texts are the program's 8-bit bytes: every byte becomes
// the character of the same code (U+0000 to U+00FF), so the page gets each
// byte back as it was, whatever it is; a text for people in UTF-8 is written
// by its characters.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quilar::web {

class JsonWriter {
 public:
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  // The name of the next member of an object.
  JsonWriter& Key(std::string_view name);

  JsonWriter& Bytes(std::string_view bytes);
  // A text for people in UTF-8 (a unit with its signs): each character as
  // itself.
  JsonWriter& Text(std::string_view utf8);
  JsonWriter& Integer(std::int64_t value);
  // The shortest text that reads back as the same double; null for a value
  // JSON has no number for (infinite, NaN).
  JsonWriter& Real(double value);
  JsonWriter& Boolean(bool value);
  JsonWriter& Null();

  const std::string& text() const { return text_; }

 private:
  void Separate();
  // One character (a code point), as JSON writes it inside a string.
  void Character(std::uint32_t code);

  std::string text_;
  std::vector<bool> first_;  // per open container: no member written yet
  bool after_key_ = false;
};

}  // namespace quilar::web
