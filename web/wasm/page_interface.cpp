// What the page asks of the WebAssembly module: the program's tables, the
// checker's reading of a parameter file, a value set into the file by the
// exact parameter writer, and a run with its result file and its CSV. Every
// answer is a Reply: a JSON document (json_writer.h) and, for a run, the
// result table's values in single precision, column after column, for the
// charts.
//
// A run works in a folder of its own in the module's file system, as the
// program does in its working directory: the result file's name is checked
// there before the run and the result file is written there at its end (and
// read back for the page), so a name the program could not write fails in the
// same way. The folder is removed afterwards.

#include <emscripten.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quilar/accuracy/accuracy_study.h"
#include "quilar/accuracy/study_text.h"
#include "quilar/check.h"
#include "quilar/quilar.h"
#include "web/wasm/json_writer.h"
#include "web/wasm/table_csv.h"

namespace {

struct Reply {
  std::string text;
  std::vector<float> values;
};

// Hands the console bytes gathered so far and the run's progress to the page
// (Module.onRunProgress), which shows them while the run goes on.
EM_JS(void, ReportProgress,
      (double passes, double time, double final_time, const char* console, int size), {
        if (Module["onRunProgress"]) {
          Module["onRunProgress"](passes, time, final_time, HEAPU8.slice(console, console + size));
        }
      });

void WriteParameterTable(quilar::web::JsonWriter& json) {
  json.BeginArray();
  for (const quilar::ParameterDescription& p : quilar::ParameterTable()) {
    json.BeginObject();
    json.Key("key").Bytes(p.key);
    json.Key("kind").Bytes(quilar::ValueKindName(p.kind));
    json.Key("first").Integer(p.field.first);
    json.Key("last").Integer(p.field.last);
    json.Key("meaning").Bytes(p.meaning);
    json.Key("unit").Text(quilar::ShownUnit(p.unit));
    json.Key("block").Integer(p.block);
    json.Key("read_when").Bytes(p.read_when);
    json.Key("labels").Bytes(p.labels);
    json.EndObject();
  }
  json.EndArray();
}

// The checker's start-up of the bytes: every parameter as the run reads it,
// the warnings by line, and how the start-up ends.
void WriteCheck(std::string_view bytes, quilar::web::JsonWriter& json) {
  quilar::CheckOptions options;
  options.follow_step_loop = false;
  const quilar::CheckSummary c = quilar::CheckParameterText(bytes, "Quifile.dat", options);
  json.BeginObject();
  json.Key("outcome").Bytes(quilar::CheckOutcomeName(c.outcome));
  json.Key("words").Bytes(c.words);
  json.Key("where").Bytes(c.where);
  json.Key("derived").Boolean(c.derived);
  json.Key("B").Real(c.B);
  json.Key("DE").Real(c.DE);
  json.Key("INC").Integer(c.INC);
  json.Key("SWC").Integer(c.SWC);
  json.Key("parameters").BeginArray();
  for (const quilar::CheckedParameter& r : c.parameters) {
    json.BeginObject();
    json.Key("key").Bytes(r.key);
    json.Key("fate").Bytes(quilar::LookupFateName(r.fate));
    json.Key("status").Bytes(quilar::LookupStatusName(r.status));
    json.Key("line").Integer(r.line);
    json.Key("field").Bytes(r.field);
    json.Key("value");
    switch (r.kind) {
      case quilar::ValueKind::kText:
        json.Bytes(r.text);
        break;
      case quilar::ValueKind::kInteger:
        json.Integer(r.integer);
        break;
      case quilar::ValueKind::kReal:
        json.Real(r.real);
        break;
    }
    json.EndObject();
  }
  json.EndArray();
  json.Key("warnings").BeginArray();
  for (const quilar::CheckWarning& w : c.warnings) {
    json.BeginObject().Key("line").Integer(w.line).Key("text").Bytes(w.text).EndObject();
  }
  json.EndArray();
  json.Key("more_warnings").Integer(static_cast<std::int64_t>(c.more_warnings));
  json.Key("conventions").BeginArray();
  for (const std::string& line : c.conventions) json.Bytes(line);
  json.EndArray();
  json.EndObject();
}

void WriteNearest(const quilar::FieldText& field, quilar::web::JsonWriter& json) {
  const auto write = [&json](const char* name,
                             const std::optional<quilar::FieldText::Neighbour>& neighbour) {
    json.Key(name);
    if (!neighbour) {
      json.Null();
      return;
    }
    json.BeginObject().Key("value").Real(neighbour->value).Key("text").Bytes(neighbour->text);
    json.EndObject();
  };
  write("below", field.below);
  write("above", field.above);
}

// The file with one parameter set to the value a person typed, by the exact
// writer: the bytes of the new file, or why the value cannot be written (with
// the nearest values that can).
void WriteSetting(std::string_view bytes, std::string_view key, std::string_view text,
                  quilar::web::JsonWriter& json) {
  json.BeginObject();
  const quilar::SettingText read = quilar::ReadSetting(key, text);
  if (!read.ok) {
    json.Key("ok").Boolean(false).Key("message").Bytes(read.message);
    json.EndObject();
    return;
  }
  const quilar::ParameterFileEdit edit = quilar::SetParameters(bytes, {read.setting});
  const quilar::SettingOutcome& outcome = edit.settings.front();
  json.Key("ok").Boolean(edit.ok);
  json.Key("message").Bytes(outcome.message);
  json.Key("bytes").Bytes(edit.bytes);
  json.Key("field").Bytes(outcome.field.ok ? outcome.field.text : "");
  json.Key("line").Integer(outcome.line);
  json.Key("appended").Boolean(outcome.appended);
  WriteNearest(outcome.field, json);
  json.EndObject();
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Where the parameter file of a run comes from.
enum class Source {
  kBytes = 0,   // the page's bytes
  kNone = 1,    // no Quifile.dat in the working folder
  kFolder = 2,  // a folder named Quifile.dat
};

struct RunRequest {
  Source source = Source::kBytes;
  std::string_view bytes;
  std::optional<std::string> argument;  // the command-line argument
  std::optional<std::string> answers;   // standard input, for the name prompt
  bool strict = false;                  // quilar --strict
};

// A run in a fresh folder of its own, as the program runs in its working
// directory; the folder is gone afterwards.
class WorkingFolder {
 public:
  WorkingFolder() {
    std::filesystem::create_directories("/runs");
    char name[] = "/runs/XXXXXX";
    if (mkdtemp(name) != nullptr && chdir(name) == 0) path_ = name;
  }
  ~WorkingFolder() {
    if (chdir("/") == 0 && !path_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    }
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;
  bool ready() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void WriteRun(const RunRequest& request, quilar::web::JsonWriter& json, Reply& reply) {
  WorkingFolder folder;
  quilar::RunOptions options;
  options.result_name = request.argument;
  options.read_answer = quilar::AnswersFrom(request.answers.value_or(""));
  std::string console;
  std::size_t reported = 0;
  options.console = [&console](std::string_view bytes) { console.append(bytes); };
  options.progress_seconds = 0.05;
  options.progress = [&](const quilar::Progress& p) {
    ReportProgress(static_cast<double>(p.passes), p.time, p.final_time, console.data() + reported,
                   static_cast<int>(console.size() - reported));
    reported = console.size();
  };
  options.check_result_name = [](const std::string& name) {
    return quilar::CheckResultFileName(name);
  };
  options.strict = request.strict;

  const auto start = std::chrono::steady_clock::now();
  quilar::RunResult run;
  if (!folder.ready()) {
    run.outcome = quilar::Outcome::kRunFailure;
    run.message = "no working folder for the run in the page's file system";
    run.detail = run.message;
  } else if (request.source == Source::kBytes) {
    run = quilar::RunParameterText(request.bytes, options);
  } else {
    if (request.source == Source::kFolder) std::filesystem::create_directory("Quifile.dat");
    run = quilar::RunParameterFile("Quifile.dat", options);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  // As the program ends: its warnings on standard error, then, for a run that
  // did not end normally, its end report; after a normal end the result file
  // is written, and a failure to write it is reported with exit status 1.
  int exit_status = run.exit_status;
  std::string standard_error;
  // The count of the file's warnings beyond those kept comes after them, before
  // that of the pools, as the program prints it.
  const std::vector<std::string> warned =
      quilar::WarningLines(run.warnings, run.more_warnings, run.pool_reports > 0, "Quifile.dat");
  for (const std::string& line : warned) standard_error += "quilar: warning: " + line + "\n";
  std::optional<std::string> result_file;
  std::string write_failure;
  quilar::web::TableCsv csv;
  if (run.outcome == quilar::Outcome::kNormalEnd) {
    const quilar::WriteResult written = quilar::WriteResultFile(run, run.result_name);
    if (written.ok) {
      result_file = ReadFile(run.result_name);
      csv = quilar::web::WideCsv(run.result_name, folder.path() + ".csv");
    } else {
      exit_status = 1;
      write_failure = written.message;
      standard_error += "quilar: " + written.message + "\n";
    }
  } else {
    standard_error += "quilar: " + quilar::EndReport(run) + "\n";
  }

  json.BeginObject();
  json.Key("outcome").Bytes(quilar::OutcomeName(run.outcome));
  json.Key("exit_status").Integer(exit_status);
  json.Key("message").Bytes(run.message);
  json.Key("detail").Bytes(run.detail);
  json.Key("fault");
  if (run.fault) {
    json.Bytes(quilar::FaultName(*run.fault));
  } else {
    json.Null();
  }
  json.Key("pass").Integer(run.pass);
  json.Key("phase").Bytes(run.phase);
  json.Key("quantity").Bytes(run.quantity);
  json.Key("index").Integer(run.index);
  json.Key("key").Bytes(run.key);
  json.Key("line").Integer(run.line);
  json.Key("console").Bytes(console);
  // The run's own warnings, each with the line and key it concerns and the
  // line the program prints after "quilar: warning: ".
  json.Key("warnings").BeginArray();
  for (const quilar::Warning& w : run.warnings) {
    json.BeginObject();
    json.Key("line").Integer(w.line);
    json.Key("key").Bytes(w.key);
    json.Key("text").Bytes(w.text);
    json.Key("message").Bytes(quilar::WarningLine(w, "Quifile.dat"));
    json.EndObject();
  }
  json.EndArray();
  json.Key("more_warnings").Integer(static_cast<std::int64_t>(run.more_warnings));
  json.Key("strict_end").Boolean(run.strict_end);
  json.Key("stderr").Bytes(standard_error);
  json.Key("write_failure").Bytes(write_failure);
  json.Key("seconds").Real(seconds);
  json.Key("result_name").Bytes(run.result_name);
  json.Key("result_file");
  if (result_file) {
    json.Bytes(*result_file);
  } else {
    json.Null();
  }

  // The columns of the table for the charts, by the names quilar-table gives
  // them, for INC and SWC as this run read them.
  const std::int32_t rows = run.table.rows();
  const std::vector<quilar::ColumnDescription> list = run.table.descriptions();
  if (rows > 0) {
    const std::int32_t inc = run.table.inc();
    json.Key("INC").Integer(inc);
    json.Key("SWC").Integer(run.table.swc());
    json.Key("rounding_bands")
        .BeginObject()
        .Key("RATIOA")
        .Real(quilar::RoundingBandShare(quilar::kRatioARoundingBand, inc))
        .Key("RATIOB")
        .Real(quilar::RoundingBandShare(quilar::kRatioBRoundingBand, inc))
        .EndObject();
  }
  json.Key("rows").Integer(rows);
  json.Key("columns").BeginArray();
  for (const quilar::ColumnDescription& column : list) {
    json.BeginObject();
    json.Key("label").Bytes(column.label);
    json.Key("name").Bytes(column.name);
    json.Key("variable").Bytes(column.variable);
    json.Key("index").Integer(column.index);
    json.Key("kind").Bytes(quilar::ColumnKindName(column.kind));
    json.Key("unit").Text(quilar::ShownUnit(column.unit));
    json.Key("meaning").Bytes(column.meaning);
    json.EndObject();
  }
  json.EndArray();
  json.Key("csv");
  if (csv.ok) {
    json.Bytes(csv.csv);
  } else {
    json.Null();
  }
  json.Key("csv_error").Bytes(csv.error);
  const auto columns = static_cast<std::int32_t>(list.size());
  if (columns > 0) {
    reply.values.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    for (std::int32_t c = 1; c <= columns; ++c) {
      for (std::int32_t r = 1; r <= rows; ++r) reply.values.push_back(run.table.value(c, r));
    }
  }
  json.EndObject();
}

std::optional<std::string> Optional(const char* bytes, int size) {
  if (size < 0) return std::nullopt;
  return std::string(bytes, static_cast<std::size_t>(size));
}

template <typename Write>
Reply* Answer(Write&& write) {
  auto reply = std::make_unique<Reply>();
  try {
    quilar::web::JsonWriter json;
    write(json, *reply);
    reply->text = json.text();
  } catch (const std::bad_alloc&) {
    reply->values.clear();
    reply->text = R"({"outcome":"run failure","exit_status":1,"message":"out of memory",)"
                  R"("detail":"the page ran out of memory","stderr":"quilar: out of memory\n"})";
  }
  return reply.release();
}

// The accuracy study of the file, one run after the other in this thread (the
// page's worker): the verdict, the report as quilar-accuracy prints it, and
// every run with its layers, passes, time and final uptake.
void WriteAccuracy(std::string_view bytes, double tolerance, quilar::web::JsonWriter& json) {
  quilar::accuracy::StudyOptions options;
  options.tolerance = tolerance;
  options.jobs = 1;  // no threads in the page's module
  const quilar::accuracy::Study study = quilar::accuracy::StudyAccuracy(bytes, options);
  json.BeginObject();
  json.Key("exit_status").Integer(study.exit_status);
  json.Key("within_tolerance").Boolean(study.within_tolerance);
  json.Key("summary").Bytes(quilar::accuracy::StudySummary(study));
  json.Key("report").Bytes(quilar::accuracy::StudyReport(study));
  json.Key("runs").BeginArray();
  for (const quilar::accuracy::StudyRun& run : study.runs) {
    if (run.state != quilar::accuracy::RunState::kDone) continue;
    json.BeginObject();
    json.Key("role").Bytes(quilar::accuracy::RoleText(run.role));
    json.Key("layers").Integer(run.layers);
    json.Key("ftd").Real(run.ftd);
    json.Key("delta").Real(run.delta);
    json.Key("outcome").Bytes(quilar::OutcomeName(run.outcome));
    json.Key("seconds").Real(run.seconds);
    json.Key("passes").Integer(run.series.passes);
    json.Key("thickness").Real(run.series.thickness);
    json.Key("root_radius").Real(run.series.root_radius);
    json.Key("totrt").Real(run.series.uptake.empty() ? 0.0 : run.series.uptake.back().uptake);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* qw_alloc(int size) {
  return static_cast<char*>(std::malloc(static_cast<std::size_t>(size > 0 ? size : 1)));
}

EMSCRIPTEN_KEEPALIVE void qw_release(char* bytes) { std::free(bytes); }

// The parameter table and the program's version.
EMSCRIPTEN_KEEPALIVE Reply* qw_describe() {
  return Answer([](quilar::web::JsonWriter& json, Reply&) {
    json.BeginObject();
    json.Key("version").Bytes(quilar::kVersion);
    json.Key("last_skipped_column").Integer(quilar::kLastSkippedColumn);
    json.Key("parameters");
    WriteParameterTable(json);
    json.EndObject();
  });
}

EMSCRIPTEN_KEEPALIVE Reply* qw_check(const char* bytes, int size) {
  return Answer([&](quilar::web::JsonWriter& json, Reply&) {
    WriteCheck(std::string_view(bytes, static_cast<std::size_t>(size)), json);
  });
}

// The parameter `key` set to the value `text` stands for, in the file `bytes`.
EMSCRIPTEN_KEEPALIVE Reply* qw_set(const char* bytes, int size, const char* key, int key_size,
                                   const char* text, int text_size) {
  return Answer([&](quilar::web::JsonWriter& json, Reply&) {
    WriteSetting(std::string_view(bytes, static_cast<std::size_t>(size)),
                 std::string_view(key, static_cast<std::size_t>(key_size)),
                 std::string_view(text, static_cast<std::size_t>(text_size)), json);
  });
}

// source: 0 the bytes, 1 no parameter file, 2 a folder named Quifile.dat. A
// size of -1 stands for no argument and no standard input. strict: 1 for a
// strict run (quilar --strict).
EMSCRIPTEN_KEEPALIVE Reply* qw_run(int source, const char* bytes, int size, const char* argument,
                                   int argument_size, const char* answers, int answers_size,
                                   int strict) {
  RunRequest request;
  request.strict = strict != 0;
  request.source = static_cast<Source>(source);
  request.bytes = std::string_view(bytes, static_cast<std::size_t>(size > 0 ? size : 0));
  request.argument = Optional(argument, argument_size);
  request.answers = Optional(answers, answers_size);
  return Answer(
      [&](quilar::web::JsonWriter& json, Reply& reply) { WriteRun(request, json, reply); });
}

// The estimated error of the file's grid (quilar-accuracy's study), for a
// relative tolerance.
EMSCRIPTEN_KEEPALIVE Reply* qw_accuracy(const char* bytes, int size, double tolerance) {
  return Answer([&](quilar::web::JsonWriter& json, Reply&) {
    WriteAccuracy(std::string_view(bytes, static_cast<std::size_t>(size)), tolerance, json);
  });
}

EMSCRIPTEN_KEEPALIVE const char* qw_reply_text(const Reply* reply) { return reply->text.data(); }
EMSCRIPTEN_KEEPALIVE int qw_reply_text_size(const Reply* reply) {
  return static_cast<int>(reply->text.size());
}
EMSCRIPTEN_KEEPALIVE const float* qw_reply_values(const Reply* reply) {
  return reply->values.data();
}
EMSCRIPTEN_KEEPALIVE int qw_reply_value_count(const Reply* reply) {
  return static_cast<int>(reply->values.size());
}
EMSCRIPTEN_KEEPALIVE void qw_reply_free(Reply* reply) { delete reply; }

}  // extern "C"
