/*
 * Builds one JSON text by appending. Each value, container opening and key first goes through
 * Separate, which decides on the comma from first_, a stack with one flag per open container, and
 * from after_key_. Every Begin needs its matching End, and in an object a Key goes before each
 * value.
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
  // Set only after Bytes has written the name: the comma goes before the name, and the value that
  // follows then takes none, as in {"a":1,"b":2}.
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::Bytes(std::string_view bytes) {
  Separate();
  static constexpr char kHex[] = "0123456789abcdef";
  text_ += '"';
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u == '"' || u == '\\') {
      text_ += '\\';
      text_ += c;
    } else if (u >= 0x20 && u < 0x7F) {
      text_ += c;
    } else {
      text_ += "\\u00";
      text_ += kHex[u >> 4];
      text_ += kHex[u & 15];
    }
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
  // Null does its own Separate, so this test comes before the call below.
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
