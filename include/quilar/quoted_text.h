#pragma once
// How every message of QUILAR shows a text it quotes: a record's characters, a
// key or a value as the user gave it.

#include <string>
#include <string_view>

namespace quilar {

// The text in double quotes, as one printable line: a tab as \t, a line feed
// as \n, a carriage return as \r, a quote or backslash escaped, every other
// byte below 32 or above 126 as \xNN.
std::string QuotedText(std::string_view text);

}  // namespace quilar
