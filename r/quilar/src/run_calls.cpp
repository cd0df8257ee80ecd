// A run from R. The run goes on in R's own thread; every 50 ms it looks whether
// the user has interrupted R (Ctrl-C, the stop button), and if so stops and
// passes the interrupt on to R once it has ended. The result is a list: how the
// run ended, its console, its table as a data frame with the columns'
// descriptions, and a handle to the run for its result file.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "glue.h"
#include "quilar/run.h"
#include "quilar/tables.h"

namespace {

constexpr double kLookSeconds = 0.05;

void CheckInterrupt(void*) { R_CheckUserInterrupt(); }

// An R string holds no NUL byte: the text without them (console_bytes has all).
std::string WithoutNul(std::string text) {
  std::erase(text, '\0');
  return text;
}

Rcpp::List DataFrame(Rcpp::List columns, Rcpp::CharacterVector names, int rows) {
  columns.attr("names") = names;
  columns.attr("row.names") = Rcpp::IntegerVector::create(NA_INTEGER, -rows);
  columns.attr("class") = "data.frame";
  return columns;
}

// One column per result column, each value as the result file holds it.
Rcpp::List Table(const quilar::RunResult& run,
                 const std::vector<quilar::ColumnDescription>& columns) {
  Rcpp::List values(columns.size());
  Rcpp::CharacterVector names(columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const std::vector<double> column = run.table.file_column(static_cast<std::int32_t>(c) + 1);
    values[c] = Rcpp::NumericVector(column.begin(), column.end());
    names[c] = columns[c].name;
  }
  return DataFrame(values, names, run.table.rows());
}

Rcpp::List Columns(const std::vector<quilar::ColumnDescription>& columns) {
  const auto n = static_cast<R_xlen_t>(columns.size());
  Rcpp::CharacterVector name(n), label(n), variable(n), kind(n), unit(n), meaning(n);
  Rcpp::IntegerVector layer(n);
  for (R_xlen_t c = 0; c < n; ++c) {
    const quilar::ColumnDescription& d = columns[static_cast<std::size_t>(c)];
    name[c] = d.name;
    label[c] = d.label;
    variable[c] = d.variable;
    layer[c] = d.index;
    kind[c] = std::string(quilar::ColumnKindName(d.kind));
    unit[c] = d.unit;
    meaning[c] = d.meaning;
  }
  return DataFrame(Rcpp::List::create(name, label, variable, layer, kind, unit, meaning),
                   Rcpp::CharacterVector::create("name", "label", "variable", "layer", "kind",
                                                 "unit", "meaning"),
                   static_cast<int>(n));
}

Rcpp::XPtr<quilar::RunResult> Handle(SEXP handle) {
  Rcpp::XPtr<quilar::RunResult> run(handle);
  if (run.get() == nullptr)
    Rcpp::stop("the run is gone (a run saved and loaded again has no handle)");
  return run;
}

}  // namespace

// The run's warnings: a data frame of line (0 for none), key ("" for none),
// text, and message (the warning as quilar prints it after "quilar: warning: ").
Rcpp::DataFrame Warnings(const quilar::RunResult& run, const std::string& file_name) {
  const std::size_t n = run.warnings.size();
  Rcpp::IntegerVector line(n);
  Rcpp::CharacterVector key(n), text(n), message(n);
  for (std::size_t i = 0; i < n; ++i) {
    const quilar::Warning& w = run.warnings[i];
    line[i] = static_cast<int>(w.line);
    key[i] = w.key;
    text[i] = WithoutNul(w.text);
    message[i] = WithoutNul(quilar::WarningLine(w, file_name));
  }
  return DataFrame(Rcpp::List::create(line, key, text, message),
                   Rcpp::CharacterVector::create("line", "key", "text", "message"),
                   static_cast<int>(n));
}

extern "C" SEXP quilar_run_(SEXP bytes, SEXP path, SEXP name, SEXP result_name, SEXP strict) {
  BEGIN_RCPP
  quilar::RunOptions options;
  options.strict = Rcpp::as<bool>(strict);
  if (!Rf_isNull(result_name)) options.result_name = quilar_r::StringArgument(result_name, "name");
  std::atomic<bool> cancel{false};
  bool interrupted = false;
  options.cancel = &cancel;
  options.progress_seconds = kLookSeconds;
  options.progress = [&](const quilar::Progress&) {
    if (!R_ToplevelExec(CheckInterrupt, nullptr)) {
      interrupted = true;
      cancel.store(true);
    }
  };
  auto run = std::make_unique<quilar::RunResult>();
  std::string file_name;
  if (Rf_isNull(path)) {
    file_name = quilar_r::StringArgument(name, "the parameter file's name");
    *run = quilar::RunParameterText(quilar_r::BytesArgument(bytes, "the parameter bytes"), options,
                                    file_name);
  } else {
    file_name = quilar_r::StringArgument(path, "path");
    *run = quilar::RunParameterFile(file_name, options);
  }
  if (interrupted) throw Rcpp::internal::InterruptedException();

  const std::vector<quilar::ColumnDescription> columns = run->table.descriptions();
  Rcpp::List result = Rcpp::List::create(
      Rcpp::Named("outcome") = std::string(quilar::OutcomeName(run->outcome)),
      Rcpp::Named("exit_status") = run->exit_status,
      Rcpp::Named("message") = WithoutNul(run->message),
      Rcpp::Named("detail") = WithoutNul(run->detail),
      Rcpp::Named("fault") = quilar_r::StringOrNa(run->fault.has_value(),
                                                  run->fault ? quilar::FaultName(*run->fault) : ""),
      Rcpp::Named("console") = WithoutNul(run->console),
      Rcpp::Named("console_bytes") = quilar_r::RawOf(run->console),
      Rcpp::Named("result_name") = WithoutNul(run->result_name),
      Rcpp::Named("warnings") = Warnings(*run, file_name),
      Rcpp::Named("more_warnings") = static_cast<double>(run->more_warnings),
      Rcpp::Named("more_warnings_text") =
          run->more_warnings > 0 ? quilar::MoreWarningsText(run->more_warnings) : std::string(),
      Rcpp::Named("table") = Table(*run, columns), Rcpp::Named("columns") = Columns(columns));
  result["handle"] = Rcpp::XPtr<quilar::RunResult>(run.release(), true);
  return result;
  END_RCPP
}

extern "C" SEXP quilar_result_file_bytes_(SEXP handle) {
  BEGIN_RCPP
  return quilar_r::RawOf(quilar::ResultFileBytes(*Handle(handle)));
  END_RCPP
}

extern "C" SEXP quilar_write_result_file_(SEXP handle, SEXP path) {
  BEGIN_RCPP
  const quilar::WriteResult written =
      quilar::WriteResultFile(*Handle(handle), quilar_r::StringArgument(path, "path"));
  if (written.ok) return R_NilValue;
  return Rcpp::wrap(written.message);
  END_RCPP
}
