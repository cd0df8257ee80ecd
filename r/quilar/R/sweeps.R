# A sweep: the rows of a table run on the library's ensemble, in threads of
# R's process, and what the runs kept as one wide data frame.

# Runs `base` (a quilar_read() result, or the path of a parameter file) once
# for every row of `rows` (a data frame, or a list of equal-length vectors,
# named by parameter keys) and returns one row per run and kept time: run,
# the row's values, outcome, exit_status, message, warnings, time and the kept
# columns (a per-layer quantity as one column per layer, Q(1) to Q(n)).
quilar_sweep <- function(base, rows, jobs = NULL, keep = "*", times = NULL, unread = "refuse") {
  call <- sys.call()
  p <- if (inherits(base, "quilar_parameters")) {
    parameters_argument(base, call)
  } else if (is.character(base)) {
    quilar_read(path_argument(base, "base", call))
  } else {
    argument_error(call, sprintf("base must be a parameter file from quilar_read() or the path of one, not %s",
                                 described(base)))
  }
  if (!is.list(rows) || is.null(names(rows)) || anyNA(names(rows)) || !length(rows)) {
    argument_error(call, sprintf("rows must be a data frame (or a list of vectors) named by parameter keys, not %s",
                                 described(rows)))
  }
  columns <- lapply(unclass(rows), function(column) if (is.factor(column)) as.character(column) else column)
  lengths <- vapply(columns, length, 0L)
  if (any(lengths != lengths[1L])) argument_error(call, "the columns of rows must be of one length")
  ok <- vapply(columns, function(x) is.atomic(x) && (is.numeric(x) || is.character(x) || all(is.na(x))),
               TRUE)
  if (!all(ok)) argument_error(call, sprintf("the column %s of rows must hold numbers or strings",
                                             names(columns)[!ok][1L]))
  columns <- lapply(columns, function(x) if (is.logical(x)) as.character(x) else x)
  found <- lookups(p)
  for (key in names(columns)) known_key(found, key, call)
  if (is.null(jobs)) {
    jobs <- 0L
  } else if (!is.numeric(jobs) || length(jobs) != 1L || is.na(jobs) || jobs < 1 || jobs != round(jobs)) {
    argument_error(call, sprintf("jobs must be a whole number of at least 1, or NULL, not %s", described(jobs)))
  }
  if (!is.character(keep) || anyNA(keep)) {
    argument_error(call, sprintf("keep must name result columns (strings), not %s", described(keep)))
  }
  if (is.null(times)) {
    times <- numeric(0)
  } else if (!is.numeric(times) || anyNA(times) || !length(times)) {
    argument_error(call, sprintf("times must be numbers of seconds, or NULL, not %s", described(times)))
  }
  if (!is.character(unread) || length(unread) != 1L || is.na(unread) ||
      !(unread %in% c("refuse", "warn"))) {
    argument_error(call, sprintf("unread must be \"refuse\" or \"warn\", not %s", described(unread)))
  }
  answer <- .Call(quilar_sweep_, p$bytes, enc2native(p$name), names(columns), unname(columns),
                  enc2native(keep), as.double(times), as.integer(jobs), unread == "warn")
  if (length(answer$refusals)) {
    stop(structure(class = c("quilar_sweep_error", "error", "condition"),
                   list(message = paste(answer$refusals, collapse = "\n"), call = call,
                        refusals = answer$refusals)))
  }
  at <- answer$run
  table <- data.frame(run = at, stringsAsFactors = FALSE)
  for (key in names(columns)) table[[key]] <- columns[[key]][at]
  table$outcome <- answer$outcome[at]
  table$exit_status <- answer$exit_status[at]
  table$message <- answer$message[at]
  table$warnings <- answer$warnings[at]
  table$time <- answer$time
  names(answer$values) <- answer$names
  table <- cbind(table, as.data.frame(answer$values, optional = TRUE, check.names = FALSE))
  attr(table, "columns") <- data.frame(name = answer$names, unit = answer$units,
                                       meaning = answer$meanings, stringsAsFactors = FALSE)
  table
}
