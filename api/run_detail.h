#pragma once
// Parts of the public run shared by its implementation files.

#include <span>
#include <string>
#include <string_view>

#include "api/table_store.h"
#include "quilar/run.h"
#include "run/run_driver.h"

namespace quilar {

// A run from a file (bytes == nullptr) or from bytes; `name` is what messages
// call the parameter file.
RunResult RunFromSource(const char* path, const std::string_view* bytes, std::string_view name,
                        const RunOptions& options);

// One line on what ended the run, in the user's terms, with the state the run
// ended in.
std::string DescribeEnd(const RunEnd& end, std::string_view file_name, const ModelState& state);

// A common cause of an arithmetic fault: in a part of the run, in forming a
// quantity (model/fault_labels.h; nullptr for any), where the state shows it
// (nullptr: always), told in the words given.
struct FaultCause {
  Phase phase;
  const char* quantity;
  bool (*holds)(const ModelState& state);
  std::string (*words)(const RunEnd& end, const ModelState& state);
};

// Every cause, in the order they are tried; the first that fits a fault, or
// nullptr.
std::span<const FaultCause> FaultCauses();
const FaultCause* FindFaultCause(const RunEnd& end, const ModelState& state);

// Why a parameter file cannot be opened, from the errno of its opening (EINVAL:
// it is no regular file).
const char* CannotOpenReason(int error);

namespace detail {
// The store behind a Table.
const TableStore& Store(const Table& table);
}  // namespace detail

}  // namespace quilar
