// A run from Python. The run goes on without the interpreter's lock, so that
// runs in threads go on side by side. Every 50 ms it takes the lock for a
// moment: a pending interrupt (Ctrl-C in the main thread) ends the run, which
// then raises KeyboardInterrupt, and the caller's watch (a progress bar, a
// cancel event) sees how far the run has come and may stop it.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "python/src/binding_parts.h"
#include "quilar/run.h"

namespace quilar::python {
namespace {

// Between two looks at the interpreter the run goes on alone this long.
constexpr double kWatchSeconds = 0.05;

RunResult RunWatched(const std::optional<std::string>& path, const std::string& text,
                     const std::string& name, const std::optional<std::string>& result_name,
                     const std::optional<std::string>& answers, const py::object& watch,
                     bool strict) {
  std::atomic<bool> cancel{false};
  std::optional<py::error_already_set> raised;

  RunOptions options;
  options.result_name = result_name;
  options.cancel = &cancel;
  options.progress_seconds = kWatchSeconds;
  options.strict = strict;
  if (answers) options.read_answer = AnswersFrom(*answers);
  options.progress = [&](const Progress& progress) {
    if (cancel.load()) return;
    py::gil_scoped_acquire acquire;
    try {
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
      if (!watch.is_none() &&
          watch(progress.passes, progress.time, progress.final_time).cast<bool>()) {
        cancel.store(true);
      }
    } catch (py::error_already_set& error) {
      raised.emplace(std::move(error));
      cancel.store(true);
    }
  };

  RunResult result;
  {
    py::gil_scoped_release release;
    result = path ? RunParameterFile(*path, options) : RunParameterText(text, options, name);
  }
  if (raised) throw std::move(*raised);
  return result;
}

}  // namespace

void BindRunCall(py::module_& m) {
  m.def(
      "run",
      [](const py::object& path, const std::optional<py::bytes>& text, const std::string& name,
         const py::object& result_name, const std::optional<py::bytes>& answers,
         const py::object& watch, bool strict) {
        if (path.is_none() == !text.has_value()) {
          throw py::value_error("give either the path of a parameter file or its bytes");
        }
        const auto path_of = [](const py::object& given) {
          return given.is_none() ? std::nullopt : std::optional<std::string>(PathArgument(given));
        };
        const std::optional<std::string> file = path_of(path);
        const std::optional<std::string> result = path_of(result_name);
        return RunWatched(
            file, text ? std::string(*text) : std::string(), name, result,
            answers ? std::optional<std::string>(std::string(*answers)) : std::nullopt, watch,
            strict);
      },
      py::arg("path") = py::none(), py::arg("text") = py::none(), py::arg("name") = "Quifile.dat",
      py::arg("result_name") = py::none(), py::arg("answers") = py::none(),
      py::arg("watch") = py::none(), py::arg("strict") = false,
      R"(Runs the parameter file at `path` (str, bytes or os.PathLike; an embedded NUL
raises ValueError, as open() does) or the bytes `text` of one, called `name` in
messages. `result_name` is the program's command-line argument (the result
file's name when FILE is blank; a path like `path`), `answers` the
bytes of the name prompt's standard input. `watch(passes, time, final_time)` is
called every 50 ms with the lock held; True stops the run (outcome "cancelled"),
an exception stops it and is raised. A pending interrupt stops it and raises
KeyboardInterrupt. `strict` makes the run's warnings errors (RunOptions::strict).)");
}

}  // namespace quilar::python
