/*
 * Builds JSON text by appending to one string, with commas placed by the writer and not by the
 * caller. Each value and key passes through Separate, which relies on a stack of flags, one per
 * open container, and on after_key_. Begin and End calls must pair up, since each End pops the
 * flag its Begin pushed.
 */
#include "web/wasm/json_writer.h"

#include <charconv>
#include <cmath>

namespace quilar::web {

void JsonWriter::Separate() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_.empty()) {
    // The flag is cleared with the first member, so a nested container that closes needs no
    // further step: its parent already expects a comma next.
    if (!first_.back()) text_ += ',';
    first_.back() = false;
  }
}

JsonWriter& JsonWriter::BeginObject() {
  Separate();
  text_ += '{';
  first_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  text_ += '}';
  first_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  Separate();
  text_ += '[';
  first_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  text_ += ']';
  first_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
  Bytes(name);
  text_ += ':';
  // Set only after Bytes has written the name, because the name itself may need a comma before it
  // and the value after the colon must not get one.
  after_key_ = true;
  return *this;
}

void JsonWriter::Character(std::uint32_t code) {
  static constexpr char kHex[] = "0123456789abcdef";
  if (code == '"' || code == '\\') {
    text_ += '\\';
    text_ += static_cast<char>(code);
  } else if (code >= 0x20 && code < 0x7F) {
    text_ += static_cast<char>(code);
  } else if (code > 0xFFFF) {
    code -= 0x10000;
    Character(0xD800 + (code >> 10));
    Character(0xDC00 + (code & 0x3FF));
  } else {
    text_ += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) text_ += kHex[(code >> shift) & 15];
  }
}

JsonWriter& JsonWriter::Bytes(std::string_view bytes) {
  Separate();
  text_ += '"';
  for (const char c : bytes) Character(static_cast<unsigned char>(c));
  text_ += '"';
  return *this;
}

JsonWriter& JsonWriter::Text(std::string_view utf8) {
  Separate();
  text_ += '"';
  // The library's texts are well formed; a byte that begins no sequence
  // stands for itself.
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes.
    // The bytes C2 B5 give 2, then 2 * 64 + 0x35 = 0xB5.
    std::uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    }
    Character(code);
    i += length;
  }
  text_ += '"';
  return *this;
}

JsonWriter& JsonWriter::Integer(std::int64_t value) {
  Separate();
  text_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Real(double value) {
  // This comes before Separate because Null calls it too, and a second call would add a stray
  // comma.
  if (!std::isfinite(value)) return Null();
  Separate();
  char text[32];
  text_.append(text, std::to_chars(text, text + sizeof text, value).ptr);
  return *this;
}

JsonWriter& JsonWriter::Boolean(bool value) {
  Separate();
  text_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  Separate();
  text_ += "null";
  return *this;
}

}  // namespace quilar::web
