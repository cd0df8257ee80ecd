// A sweep from R on the library's ensemble: the rows of a table (one vector a
// key: numbers, strings, NA for the base file's value) planned, run on
// threads, and what the runs kept as the columns of one wide table, a row per
// run and time. The runs go on in threads of their own; R's thread hands the
// records over and, every 50 ms, looks whether the user has interrupted R, in
// which case the runs stop and the interrupt goes on to R once they have.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "glue.h"
#include "quilar/ensemble.h"
#include "quilar/tables.h"

namespace {

constexpr double kLookSeconds = 0.05;

void CheckInterrupt(void*) { R_CheckUserInterrupt(); }

std::string NumberText(double number) {
  char text[32];
  return {text, std::to_chars(text, text + sizeof text, number).ptr};
}

// Cell r of a column: NA leaves the base file's value; a string is read as a
// user writes a value (or is FILE's text); a number is a value of the key's
// kind, a number that is no whole number for an integer is read as its text,
// so that the library's reader says why it is none.
void AddCell(quilar::EnsembleRow& row, const std::string& key, quilar::ValueKind kind, SEXP column,
             R_xlen_t r) {
  if (TYPEOF(column) == STRSXP) {
    if (STRING_ELT(column, r) == NA_STRING) return;
    const std::string text = CHAR(STRING_ELT(column, r));
    if (kind == quilar::ValueKind::kText) {
      row.settings.push_back(quilar::TextSetting(key, text));
    } else {
      row.texts.push_back({key, text});
    }
    return;
  }
  double number = 0.0;
  if (TYPEOF(column) == INTSXP) {
    if (INTEGER(column)[r] == NA_INTEGER) return;
    number = INTEGER(column)[r];
  } else {
    if (R_IsNA(REAL(column)[r])) return;
    number = REAL(column)[r];
  }
  if (kind == quilar::ValueKind::kReal) {
    row.settings.push_back(quilar::RealSetting(key, number));
  } else if (kind == quilar::ValueKind::kInteger && std::isfinite(number) &&
             number == std::trunc(number) && std::fabs(number) < 0x1p62) {
    row.settings.push_back(quilar::IntegerSetting(key, static_cast<std::int64_t>(number)));
  } else {
    row.texts.push_back({key, NumberText(number)});
  }
}

// What R's thread keeps of every run.
struct Collected {
  std::vector<quilar::Outcome> outcome;
  std::vector<int> exit_status;
  std::vector<std::string> message, detail, warnings;
  std::vector<int> run;                      // per row of the table: the run, from 1
  std::vector<double> time;                  // per row of the table
  std::vector<std::vector<double>> columns;  // per column of the table
  std::vector<std::size_t> first_column;     // of each kept output
  std::vector<std::size_t> column_count;     // of each kept output
};

// An R string holds no NUL byte.
std::string WithoutNul(std::string text) {
  std::erase(text, '\0');
  return text;
}

double Missing(double number) { return std::isnan(number) ? NA_REAL : number; }

}  // namespace

extern "C" SEXP quilar_sweep_(SEXP bytes, SEXP name, SEXP keys, SEXP columns, SEXP keep, SEXP times,
                              SEXP jobs, SEXP warn_unread) {
  BEGIN_RCPP
  quilar::Ensemble ensemble;
  ensemble.base = std::string(quilar_r::BytesArgument(bytes, "the parameter bytes"));
  ensemble.name = quilar_r::StringArgument(name, "the parameter file's name");
  const R_xlen_t rows = Rf_xlength(columns) > 0 ? Rf_xlength(VECTOR_ELT(columns, 0)) : 0;
  ensemble.rows.resize(static_cast<std::size_t>(rows));
  for (R_xlen_t k = 0; k < Rf_xlength(keys); ++k) {
    const std::string key = CHAR(STRING_ELT(keys, k));
    const quilar::ValueKind kind = quilar::KindOfParameter(key).value_or(quilar::ValueKind::kReal);
    SEXP column = VECTOR_ELT(columns, k);
    for (R_xlen_t r = 0; r < rows; ++r) {
      AddCell(ensemble.rows[static_cast<std::size_t>(r)], key, kind, column, r);
    }
  }
  for (R_xlen_t i = 0; i < Rf_xlength(keep); ++i)
    ensemble.keep.push_back(CHAR(STRING_ELT(keep, i)));
  for (R_xlen_t i = 0; i < Rf_xlength(times); ++i) ensemble.times.push_back(REAL(times)[i]);
  const auto threads = static_cast<unsigned>(Rf_asInteger(jobs));
  if (Rf_asLogical(warn_unread) == TRUE) ensemble.unread_keys = quilar::UnreadKeys::kWarn;

  const quilar::EnsemblePlan plan = quilar::PlanEnsemble(std::move(ensemble), threads);
  Rcpp::CharacterVector refusals(plan.refusals().size());
  for (std::size_t i = 0; i < plan.refusals().size(); ++i) refusals[i] = plan.refusals()[i].text;
  if (!plan.ok()) return Rcpp::List::create(Rcpp::Named("refusals") = refusals);

  // The table's columns: a scalar output one, a per-layer output one per layer.
  const std::vector<quilar::KeptOutput>& kept = plan.kept();
  std::vector<std::string> names, units, meanings;
  Collected c;
  for (const quilar::KeptOutput& output : kept) {
    c.first_column.push_back(names.size());
    const std::int32_t width = output.per_layer ? plan.most_layers() : 1;
    c.column_count.push_back(static_cast<std::size_t>(width));
    for (std::int32_t j = 1; j <= width; ++j) {
      names.push_back(output.per_layer ? output.variable + "(" + std::to_string(j) + ")"
                                       : output.variable);
      units.push_back(output.unit);
      meanings.push_back(output.meaning);
    }
  }
  c.columns.resize(names.size());
  const bool chosen = !plan.ensemble().times.empty();

  std::atomic<bool> cancel{false};
  bool interrupted = false;
  quilar::EnsembleOptions options;
  options.threads = threads;
  options.cancel = &cancel;
  options.file_numbers = true;
  options.progress_seconds = kLookSeconds;
  options.progress = [&](const quilar::EnsembleProgress&) {
    if (!interrupted && !R_ToplevelExec(CheckInterrupt, nullptr)) {
      interrupted = true;
      cancel.store(true);
    }
  };
  quilar::RunEnsemble(plan, options, [&](const quilar::EnsembleRun& run) {
    c.outcome.push_back(run.outcome);
    c.exit_status.push_back(run.exit_status);
    c.message.push_back(WithoutNul(run.message));
    c.detail.push_back(WithoutNul(run.detail));
    std::string warnings;
    for (const std::string& w : run.warnings) warnings += (warnings.empty() ? "" : "\n") + w;
    c.warnings.push_back(WithoutNul(warnings));
    const std::size_t times_kept = run.times.size();
    const std::size_t lines = std::max<std::size_t>(1, times_kept);
    for (std::size_t t = 0; t < lines; ++t) {
      c.run.push_back(static_cast<int>(run.row) + 1);
      if (t < times_kept) {
        c.time.push_back(chosen ? run.times[t]
                                : quilar::FileNumber(static_cast<float>(run.times[t])));
      } else {
        c.time.push_back(NA_REAL);
      }
      for (std::size_t k = 0; k < kept.size(); ++k) {
        const std::span<const double> numbers = run.Numbers(k);
        const auto w = static_cast<std::size_t>(run.widths[k]);
        for (std::size_t j = 0; j < c.column_count[k]; ++j) {
          const double v = t < times_kept && j < w ? Missing(numbers[t * w + j]) : NA_REAL;
          c.columns[c.first_column[k] + j].push_back(v);
        }
      }
    }
  });
  if (interrupted) throw Rcpp::internal::InterruptedException();

  Rcpp::List values(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    values[i] = Rcpp::NumericVector(c.columns[i].begin(), c.columns[i].end());
  }
  Rcpp::CharacterVector outcome(c.outcome.size());
  for (std::size_t r = 0; r < c.outcome.size(); ++r) {
    outcome[r] = std::string(quilar::OutcomeName(c.outcome[r]));
  }
  return Rcpp::List::create(
      Rcpp::Named("refusals") = refusals, Rcpp::Named("outcome") = outcome,
      Rcpp::Named("exit_status") = Rcpp::IntegerVector(c.exit_status.begin(), c.exit_status.end()),
      Rcpp::Named("message") = Rcpp::wrap(c.message), Rcpp::Named("detail") = Rcpp::wrap(c.detail),
      Rcpp::Named("warnings") = Rcpp::wrap(c.warnings),
      Rcpp::Named("run") = Rcpp::IntegerVector(c.run.begin(), c.run.end()),
      Rcpp::Named("time") = Rcpp::NumericVector(c.time.begin(), c.time.end()),
      Rcpp::Named("names") = Rcpp::wrap(names), Rcpp::Named("units") = Rcpp::wrap(units),
      Rcpp::Named("meanings") = Rcpp::wrap(meanings), Rcpp::Named("values") = values);
  END_RCPP
}
