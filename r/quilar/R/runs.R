# A run is a function call, its results a data frame; the run's result file
# as the program writes it.

error_classes <- c("error stop" = "quilar_parameter_error",
                   "arithmetic fault" = "quilar_arithmetic_fault",
                   "run failure" = "quilar_run_failure",
                   "cancelled" = "quilar_cancelled")

# The tidy form, as quilar-table --long writes it: one row per print time and
# column, time_s, variable (the name without its index), layer (-1 for a scalar).
long_form <- function(table, columns) {
  rows <- nrow(table)
  width <- ncol(table)
  data.frame(time_s = rep(table$TIME, each = width),
             variable = rep(columns$variable, times = rows),
             layer = rep(columns$layer, times = rows),
             value = if (rows) as.vector(t(as.matrix(table))) else numeric(0),
             stringsAsFactors = FALSE)
}

# Runs a parameter file (a quilar_read() result, or the path of a file) and
# returns the run: outcome, exit_status, console (text; console_bytes the
# bytes), message, detail, fault, result_name, warnings (line, key, text and
# message of each: what the run did without a word that was most likely not
# meant), table (one row per print time, columns named as quilar-table names
# them), long (the tidy form) and columns (each column's label, variable,
# layer, kind, unit and meaning). `name` is the result file's name when FILE is
# blank. Each warning is also signalled as a warning of class quilar_warning.
# With `strict = TRUE` a warning about the parameter file stops the run before
# anything is run, and pools below zero end it as a failure, as quilar --strict
# does. A run that does not end normally signals a condition of class
# quilar_parameter_error (an error stop), quilar_arithmetic_fault or
# quilar_run_failure (all of class quilar_error), with the run, its console,
# message and detail.
quilar_run <- function(p, name = NULL, strict = FALSE) {
  call <- sys.call()
  if (!is.null(name)) name <- enc2native(string_argument(name, "name", call))
  flag_argument(strict, "strict", call)
  result <- if (inherits(p, "quilar_parameters")) {
    parameters_argument(p, call)
    .Call(quilar_run_, p$bytes, NULL, enc2native(p$name), name, strict)
  } else if (is.character(p)) {
    .Call(quilar_run_, NULL, path_argument(p, "p", call), NULL, name, strict)
  } else {
    argument_error(call, sprintf("p must be a parameter file from quilar_read() or the path of one, not %s",
                                 described(p)))
  }
  result$long <- long_form(result$table, result$columns)
  run <- structure(result, class = "quilar_run")
  warned <- run$warnings
  for (i in seq_len(nrow(warned))) {
    warning(structure(class = c("quilar_warning", "warning", "condition"),
                      list(message = warned$message[i], call = call, line = warned$line[i],
                           key = warned$key[i], text = warned$text[i])))
  }
  if (run$more_warnings > 0) {
    warning(structure(class = c("quilar_warning", "warning", "condition"),
                      list(message = run$more_warnings_text,
                           call = call, line = 0L, key = "", text = "")))
  }
  if (run$outcome != "normal end") {
    text <- if (nzchar(run$detail) && !grepl(run$message, run$detail, fixed = TRUE)) {
      paste0(run$message, "\n", run$detail)
    } else if (nzchar(run$detail)) run$detail else run$message
    stop(structure(class = c(error_classes[[run$outcome]], "quilar_error", "error", "condition"),
                   list(message = text, call = call, run = run, outcome = run$outcome,
                        exit_status = run$exit_status, console = run$console,
                        detail = run$detail, fault = run$fault)))
  }
  run
}

print.quilar_run <- function(x, ...) {
  cat(sprintf("<quilar run: %s, %d print times, result file %s>\n", x$outcome, nrow(x$table),
              x$result_name))
  invisible(x)
}

# How the run ended, its print times, and the first and last value of every
# scalar column that changes over the run (the clock, the step, the totals and
# balances).
summary.quilar_run <- function(object, ...) {
  table <- object$table
  columns <- object$columns
  changes <- vapply(table, function(v) length(unique(v)) > 1L, logical(1))
  shown <- columns$layer < 0L & changes
  rows <- nrow(table)
  structure(list(outcome = object$outcome, exit_status = object$exit_status,
                 result_name = object$result_name, print_times = rows, columns = ncol(table),
                 days = if (rows) range(table$TIMED) else c(NA_real_, NA_real_),
                 values = data.frame(name = columns$name[shown], unit = columns$unit[shown],
                                     first = if (rows) unlist(table[1L, shown]) else numeric(0),
                                     last = if (rows) unlist(table[rows, shown]) else numeric(0),
                                     row.names = NULL, stringsAsFactors = FALSE)),
            class = "summary.quilar_run")
}

print.summary.quilar_run <- function(x, ...) {
  cat(sprintf("quilar run: %s (exit status %d), result file %s\n", x$outcome, x$exit_status,
              x$result_name))
  cat(sprintf("%d print times from TIMED %s to %s days, %d columns\n", x$print_times,
              format(x$days[1]), format(x$days[2]), x$columns))
  if (nrow(x$values)) {
    cat("Scalars that change, at the first and the last print time:\n")
    values <- x$values
    for (at in c("first", "last")) values[[at]] <- vapply(values[[at]], format, "", digits = 7)
    print(values, row.names = FALSE, right = FALSE)
  }
  invisible(x)
}

# The bytes of the run's result file, as the program writes them.
quilar_result_file_bytes <- function(run) {
  .Call(quilar_result_file_bytes_, run_argument(run, sys.call())$handle)
}

# Writes the result file (by default under its own name) as the program does:
# an existing file is replaced only once the new one is complete.
quilar_write_result_file <- function(run, path = run$result_name) {
  call <- sys.call()
  run_argument(run, call)
  message <- .Call(quilar_write_result_file_, run$handle, path_argument(path, "path", call))
  if (!is.null(message)) stop(message, call. = FALSE)
  invisible(path)
}
