/*
 * Parses the bytes of a sweep table into keys and rows, or gives a message that tells why there is
 * no table. ParseSweepTable first drops a byte-order mark and checks the encoding, then pulls
 * records from a Splitter, which carries the position and line count from one call to the next.
 * The first record that is not blank is the header; later ones must match its width. The table is
 * handed over only after the whole input has passed.
 */
#include "cli/sweep/sweep_table.h"

#include <algorithm>

#include "quilar/quoted_text.h"
#include "quilar/tables.h"

namespace quilar::sweep {
namespace {

struct Record {
  long line = 0;
  std::vector<std::string> cells;
};

// Splits the bytes into records: cells separated by commas, a cell in double
// quotes holding commas, line ends and doubled quotes; a record ends at CR LF,
// LF or CR outside quotes.
struct Splitter {
  std::string_view bytes;
  std::size_t at = 0;
  long line = 1;

  // Returns false both at the end of the bytes and at an unclosed quote; only the second sets
  // error, so the caller must check error after its loop.
  bool Next(Record& record, std::string& error) {
    record.cells.clear();
    if (at >= bytes.size()) return false;
    record.line = line;
    std::string cell;
    bool quoted = false;  // inside quotes
    while (at < bytes.size()) {
      const char c = bytes[at++];
      if (quoted) {
        if (c == '"') {
          // A doubled quote stands for one: the bytes "0.0""3" give the cell 0.0"3.
          if (at < bytes.size() && bytes[at] == '"') {
            cell += '"';
            ++at;
          } else {
            quoted = false;
          }
        } else {
          // CR LF inside quotes counts as one line: the CR is passed over here and the LF that
          // follows counts.
          if (c == '\n' || (c == '\r' && (at >= bytes.size() || bytes[at] != '\n'))) ++line;
          cell += c;
        }
      } else if (c == '"' && cell.empty()) {
        // A quote opens a quoted cell only where the cell is still empty; after a blank or other
        // text it is kept as an ordinary character.
        quoted = true;
      } else if (c == ',') {
        record.cells.push_back(std::move(cell));
        cell.clear();
      } else if (c == '\n' || c == '\r') {
        if (c == '\r' && at < bytes.size() && bytes[at] == '\n') ++at;
        ++line;
        record.cells.push_back(std::move(cell));
        return true;
      } else {
        cell += c;
      }
    }
    if (quoted) {
      error = "line " + std::to_string(record.line) + ": a quoted value is not closed";
      return false;
    }
    // The last record may lack a line end. After a final comma this adds the empty last cell.
    record.cells.push_back(std::move(cell));
    return true;
  }
};

std::string Stripped(std::string_view text) {
  const auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
  };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// A record of empty cells such as ,, is blank too, not just an empty line.
bool Blank(const Record& record) {
  return std::all_of(record.cells.begin(), record.cells.end(),
                     [](const std::string& cell) { return Stripped(cell).empty(); });
}

// The first byte at which `bytes` is not UTF-8, or npos.
std::size_t FirstInvalidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      length = 2;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      code = c & 0x07;
    } else {
      return i;
    }
    if (i + length > bytes.size()) return i;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return i;
      code = (code << 6) | (next & 0x3F);
    }
    // Indexed by sequence length: the smallest code that needs it. C0 80 decodes to 0, below 0x80,
    // and is refused as overlong; ED A0 80 decodes to 0xD800, a surrogate.
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return i;
    i += length;
  }
  return std::string_view::npos;
}

}  // namespace

TableReading ParseSweepTable(std::string_view bytes, const std::string& path) {
  TableReading reading;
  const auto fail = [&](std::string message) {
    reading.message = std::move(message);
    return reading;
  };
  // Left in place, the mark would become part of the first key, which would then match no
  // parameter.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);  // a byte-order mark
  if (const std::size_t bad = FirstInvalidUtf8(bytes); bad != std::string_view::npos) {
    const long line = 1 + std::count(bytes.begin(), bytes.begin() + static_cast<long>(bad), '\n');
    return fail(path + " line " + std::to_string(line) + ": the text is not UTF-8");
  }
  Splitter splitter{bytes};
  Record record;
  std::string error;
  std::vector<std::string> parameter_keys;
  for (const ParameterDescription& parameter : ParameterTable()) {
    parameter_keys.push_back(parameter.key);
  }
  SweepTable table;
  bool header = false;
  while (splitter.Next(record, error)) {
    if (Blank(record)) continue;
    if (!header) {
      header = true;
      for (const std::string& cell : record.cells) {
        const std::string key = Stripped(cell);
        const std::string where = path + " line " + std::to_string(record.line) + ": ";
        if (std::find(parameter_keys.begin(), parameter_keys.end(), key) == parameter_keys.end()) {
          std::string hint, all;
          for (const std::string& known : parameter_keys) {
            if (!all.empty()) all += ' ';
            all += known;
            const auto upper = [](std::string s) {
              for (char& c : s) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
              return s;
            };
            if (hint.empty() && upper(known) == upper(key)) hint = " (the key is " + known + ")";
          }
          return fail(where + QuotedText(key) + " is not a parameter key of quilar" + hint +
                      "; the keys are " + all);
        }
        if (std::find(table.keys.begin(), table.keys.end(), key) != table.keys.end()) {
          return fail(where + "key " + key + " appears twice");
        }
        table.keys.push_back(key);
      }
      continue;
    }
    const std::string where = path + " line " + std::to_string(record.line) + ": ";
    // This makes each row as wide as the header, which PlanRows and SweptValues rely on when they
    // index cells by key.
    if (record.cells.size() != table.keys.size()) {
      return fail(where + std::to_string(record.cells.size()) + " values for " +
                  std::to_string(table.keys.size()) + " keys");
    }
    TableRow row{record.line, {}};
    for (const std::string& cell : record.cells) {
      if (cell.find('\0') != std::string::npos) {
        return fail(where + "a value holds a character of code 0");
      }
      row.cells.push_back(Stripped(cell));
    }
    table.rows.push_back(std::move(row));
  }
  // Checked first, because an unclosed quote ends the loop just as the end of the input does;
  // without this the rows read so far would pass for the whole table.
  if (!error.empty()) return fail(path + " " + error);
  if (!header) return fail(path + ": no header line");
  if (table.rows.empty()) return fail(path + ": a header but no runs");
  reading.table = std::move(table);
  return reading;
}

}  // namespace quilar::sweep
