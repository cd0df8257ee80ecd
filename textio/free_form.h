#pragma once
// Free-form console lines: one write of a list of texts, integers and doubles
// without a format, laid out on records of at most 79 columns.

#include <span>
#include <string>
#include <vector>

#include "textio/console.h"
#include "textio/item.h"

namespace quilar {

// The double text of free-form lines: at most 16 significant digits, fixed form
// for 1 <= abs(x) < 10000000, exponent form otherwise (at most 24 characters).
void AppendDoubleText(std::string& out, double value);

// Lays the items out into records (returned without delivering them).
std::vector<std::string> FreeFormRecords(std::span<const Item> items);

// Lays the items out and writes every record to the console.
void FreeFormWrite(Console& console, std::span<const Item> items);

}  // namespace quilar
