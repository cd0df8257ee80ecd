# QUILAR from R: a run is a function call, its results a data frame.
#
# The simulation, the parameter file's reading and writing and the names of
# the result columns are QUILAR's own library, compiled into the package.

# The parameter file of the example that ships with the package.
quilar_example <- function() {
  system.file("examples", "potassium", "Quifile.dat", package = "quilar", mustWork = TRUE)
}

# Reads a parameter file (Quifile.dat) from `path`, or takes its `text`.
quilar_read <- function(path, text = NULL) {
  if (!is.null(text)) {
    bytes <- if (is.raw(text)) text else charToRaw(paste(text, collapse = "\n"))
    name <- "Quifile.dat"
  } else {
    size <- file.info(path)$size
    if (is.na(size)) stop("cannot open ", path, ": no such file")
    bytes <- readBin(path, "raw", n = size)
    name <- path
  }
  structure(list(bytes = bytes, name = name), class = "quilar_parameters")
}

lookups <- function(p) .Call(quilar_lookups_, p$bytes)

# Every parameter's value as the run reads it, a named list (keys as the
# program spells them: Kd, not KD).
quilar_values <- function(p) {
  found <- lookups(p)
  values <- found$value
  values[found$malformed] <- list(NULL)
  names(values) <- found$key
  values
}

known_key <- function(found, key) {
  at <- match(key, found$key)
  if (is.na(at)) {
    like <- found$key[tolower(found$key) == tolower(key)]
    stop(sprintf("'%s' is not a parameter key of quilar%s", key,
                 if (length(like)) sprintf(" (keys are compared character by character: %s)",
                                           like[1]) else ""), call. = FALSE)
  }
  at
}

# One parameter's value as the run reads it: the first record that begins with
# the key, in the key's fixed columns.
quilar_get <- function(p, key) {
  found <- lookups(p)
  at <- known_key(found, key)
  if (found$malformed[at]) {
    stop(sprintf("%s line %d: the value of %s cannot be read (the run stops there)",
                 p$name, found$line[at], key), call. = FALSE)
  }
  found$value[[at]]
}

# The parameter file with `key` set to `value`, written into exactly the record
# the program reads for the key, in a text it reads back as exactly that value;
# every other byte as it was. A value the fixed columns cannot hold exactly is
# refused (a condition of class quilar_setting_error, with the nearest values
# that fit in `below` and `above`). A string stands for a value as a user
# writes it ("3e-7").
quilar_set <- function(p, key, value) {
  known_key(lookups(p), key)
  edit <- .Call(quilar_set_, p$bytes, key, value)
  if (!edit$ok) {
    stop(structure(class = c("quilar_setting_error", "error", "condition"),
                   list(message = paste0(key, ": ", edit$message), call = sys.call(),
                        key = key, value = value, below = edit$below, above = edit$above,
                        below_text = edit$below_text, above_text = edit$above_text)))
  }
  p$bytes <- edit$bytes
  p
}

print.quilar_parameters <- function(x, ...) {
  cat(sprintf("<quilar parameters %s: %d bytes>\n", x$name, length(x$bytes)))
  invisible(x)
}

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
# bytes), message, detail, result_name, table (one row per print time, columns
# named as quilar-table names them), long (the tidy form) and columns (each
# column's label, variable, layer, kind, unit and meaning). `name` is the result
# file's name when FILE is blank. A run that does not end normally signals a
# condition of class quilar_parameter_error (an error stop),
# quilar_arithmetic_fault or quilar_run_failure (all of class quilar_error),
# with the run, its console, message and detail.
quilar_run <- function(p, name = NULL) {
  result <- if (inherits(p, "quilar_parameters")) {
    .Call(quilar_run_, p$bytes, NULL, p$name, name)
  } else {
    .Call(quilar_run_, NULL, path.expand(p), NULL, name)
  }
  result$long <- long_form(result$table, result$columns)
  run <- structure(result, class = "quilar_run")
  if (run$outcome != "normal end") {
    text <- if (nzchar(run$detail) && !grepl(run$message, run$detail, fixed = TRUE)) {
      paste0(run$message, "\n", run$detail)
    } else if (nzchar(run$detail)) run$detail else run$message
    stop(structure(class = c(error_classes[[run$outcome]], "quilar_error", "error", "condition"),
                   list(message = text, call = sys.call(), run = run, outcome = run$outcome,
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

# The bytes of the run's result file, as the program writes them.
quilar_result_file_bytes <- function(run) .Call(quilar_result_file_bytes_, run$handle)

# Writes the result file (by default under its own name) as the program does:
# an existing file is replaced only once the new one is complete.
quilar_write_result_file <- function(run, path = run$result_name) {
  message <- .Call(quilar_write_result_file_, run$handle, path.expand(path))
  if (!is.null(message)) stop(message, call. = FALSE)
  invisible(path)
}
