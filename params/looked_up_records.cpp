#include "params/looked_up_records.h"

#include <algorithm>
#include <vector>

#include "params/parameter_set.h"

namespace quilar {

bool CutToLookups(ParameterFile& file, std::string& records) {
  // The line of the record each key's lookup finds first, whatever its value
  // holds (a text lookup finds the same record as one of any kind).
  std::vector<long> found;
  for (const ParameterInfo& parameter : Parameters()) {
    TextValue value;
    LookupTrace trace;
    if (LookupText(file, parameter.key, value, &trace) == LookupStatus::kDeviceFailure) {
      return false;
    }
    if (trace.line_number > 0) found.push_back(trace.line_number);
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  records.clear();
  std::size_t next = 0;
  return ForEachRecord(file, [&](const ScannedRecord& record) {
    if (next < found.size() && found[next] == record.line) {
      records += record.data;
      ++next;
    }
    records += '\n';
  });
}

}  // namespace quilar
