/*
 * Turns a finished run's result table into the series the accuracy study compares. ReadRunSeries
 * looks columns up by name through Columns, gives up with a problem text if the table does not fit
 * the layers and switch asked for, and otherwise takes one uptake point from each row. Geometry
 * and coefficients come from the first row, passes and final rate from the last. ChangedZone then
 * works on the distance and change profile stored in that series.
 */
#include "quilar/accuracy/run_series.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "quilar/tables.h"

namespace quilar::accuracy {
namespace {

// The table's columns by the names the program's column list gives them,
// for a table of a run of `layers` layers and output switch `swc`.
class Columns {
 public:
  Columns(const Table& table, std::int32_t layers, std::int32_t swc) : table_(table) {
    // On a mismatch the index stays empty and ok() stays false, so callers must test ok() before
    // At(), which throws for a name that is not indexed.
    if (table.inc() != layers || table.swc() != swc) return;
    const std::vector<ColumnDescription> list = table.descriptions();
    for (std::size_t i = 0; i < list.size(); ++i) {
      index_.emplace(list[i].name, static_cast<std::int32_t>(i) + 1);
    }
    ok_ = true;
  }

  bool ok() const { return ok_; }
  bool Has(const std::string& name) const { return index_.contains(name); }
  double At(const std::string& name, std::int32_t row) const {
    return static_cast<double>(table_.value(index_.at(name), row));
  }

 private:
  const Table& table_;
  std::unordered_map<std::string, std::int32_t> index_;
  bool ok_ = false;
};

std::string Indexed(const char* name, std::int32_t index) {
  return std::string(name) + "(" + std::to_string(index) + ")";
}

// The time row `row` stands for: FINSEC for the last pass, else the multiple
// of PRDEL that the step before it reached. TIME is in single precision here,
// so a TIME just below a multiple stands for that multiple.
double NominalTime(double time, double print_interval, double final_time) {
  if (time >= final_time) return final_time;
  double multiples = std::floor(time / print_interval);
  if ((multiples + 1.0) * print_interval - time <= 1e-6 * time) multiples += 1.0;
  // The cap keeps the result from exceeding time, so the caller only ever moves a point backwards.
  return std::min(multiples * print_interval, time);
}

}  // namespace

RunSeries ReadRunSeries(const Table& table, std::int32_t layers, std::int32_t swc,
                        double print_interval, double final_time) {
  RunSeries s;
  const Columns columns(table, layers, swc);
  if (!columns.ok() || table.rows() < 1) {
    s.problem = "the result table does not have the columns of " + std::to_string(layers) +
                " layers and SWC " + std::to_string(swc);
    return s;
  }
  const std::int32_t rows = table.rows();
  for (std::int32_t r = 1; r <= rows; ++r) {
    UptakePoint p;
    p.recorded = columns.At("TIME", r);
    p.time = p.recorded;
    p.uptake = columns.At("TOTRT", r);
    const double step = columns.At("DELT", r);
    // A step shorter than the interval can pass at most one multiple; the first row has no step
    // before it to interpolate over.
    if (r > 1 && step > 0.0 && print_interval > 0.0 && step < print_interval) {
      const double nominal = NominalTime(p.recorded, print_interval, final_time);
      if (nominal >= p.recorded - step) {
        p.time = nominal;
        // Linear interpolation back within the step: with an interval of 100, TIME 203 and DELT 5,
        // the nominal time is 200 and three fifths of TOTTR is taken off.
        p.uptake -= columns.At("TOTTR", r) * ((p.recorded - nominal) / step);
      }
    }
    s.uptake.push_back(p);
  }
  s.passes = static_cast<std::int64_t>(columns.At("ICOUNT", rows));
  s.thickness = columns.At("THILAY", 1);
  s.outer_radius = columns.At("RSOIL", 1);
  s.root_radius = columns.At("R", 1);
  s.water_flux = columns.At("UP", 1);
  s.diffusion = columns.At("DE", 1);
  s.final_rate = columns.At(Indexed("UXR", layers), rows);

  const double liquid_share = columns.At("T", 1);
  const auto concentration = [&](std::int32_t k, std::int32_t row) {
    if (columns.Has(Indexed("XLC", k))) return columns.At(Indexed("XLC", k), row);
    // Without an XLC column the concentration is derived from XL, dividing by the first row's
    // VOLLAY times T; the tests below keep a zero T from reaching this division.
    return columns.At(Indexed("XL", k), row) / (columns.At(Indexed("VOLLAY", k), 1) * liquid_share);
  };
  const bool profile = columns.Has(Indexed("XLC", 1)) || columns.Has(Indexed("XL", 1));
  if (liquid_share > 0.0 || columns.Has(Indexed("XLC", layers))) {
    s.root_concentration = concentration(layers, rows);
    s.start_concentration = concentration(layers, 1);
  }
  if (profile && (liquid_share > 0.0 || columns.Has(Indexed("XLC", 1)))) {
    for (std::int32_t k = 1; k <= layers; ++k) {
      s.distance.push_back(columns.At(Indexed("DISLAY", k), 1));
      s.change.push_back(concentration(k, rows) - concentration(k, 1));
    }
  }
  s.ok = true;
  return s;
}

double ChangedZone(const RunSeries& series, double share) {
  double largest = 0.0;
  for (const double c : series.change) largest = std::max(largest, std::fabs(c));
  // An empty or unchanged profile has no zone; without this exit a largest change of zero would
  // let every layer pass the threshold.
  if (!(largest > 0.0)) return 0.0;
  double zone = 0.0;
  for (std::size_t k = 0; k < series.change.size(); ++k) {
    // The outermost qualifying layer decides, even if nearer ones fall short. With share 0.01 and
    // a largest change of 2, the threshold is 0.02.
    if (std::fabs(series.change[k]) >= share * largest) {
      zone = std::max(zone, series.distance[k] + 0.5 * series.thickness);
    }
  }
  return zone;
}

}  // namespace quilar::accuracy
