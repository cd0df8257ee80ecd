# The sensitivity study and the fit from R: R cannot import the Python module
# that holds them, so these run the commands quilar-sensitivity and quilar-fit
# (installed with QUILAR beside quilar) and read the CSV files they write into
# data frames.

# The command: the environment variable's path where it is set, else the name
# on PATH; a missing command is an error of class quilar_command_missing.
analysis_command <- function(variable, name, call) {
  command <- Sys.getenv(variable)
  if (!nzchar(command)) command <- Sys.which(name)
  if (!nzchar(command) || !file.exists(command)) {
    stop(structure(class = c("quilar_command_missing", "error", "condition"), list(
      message = sprintf(paste0("%s is not found: install QUILAR with its Python module ",
                               "(scripts/install.sh) so that it is on PATH, or set %s to it"),
                        name, variable), call = call)))
  }
  unname(command)
}

# The parameter file as a path: a path as given, a quilar_read() file written
# into the output folder.
analysis_base <- function(p, out, call) {
  if (inherits(p, "quilar_parameters")) {
    parameters_argument(p, call)
    path <- file.path(out, "base-Quifile.dat")
    quilar_write(p, path)
    return(path)
  }
  path_argument(p, "p", call)
}

# Runs the command; an exit status other than those in `ok` is an error of
# class quilar_input_error (2), quilar_run_failure (1) or quilar_error.
run_analysis <- function(command, args, ok, call) {
  err <- tempfile("quilar-stderr-")
  on.exit(unlink(err))
  stdout <- suppressWarnings(system2(command, shQuote(args), stdout = TRUE, stderr = err))
  status <- attr(stdout, "status")
  if (is.null(status)) status <- 0L
  stderr <- readLines(err, warn = FALSE)
  problems <- stderr[!grepl(": warning: ", stderr, fixed = TRUE)]
  notes <- sub("^[^:]*: warning: ", "", stderr[grepl(": warning: ", stderr, fixed = TRUE)])
  if (!status %in% ok) {
    text <- if (length(problems)) paste(problems, collapse = "\n") else
      sprintf("%s ended with exit status %d", basename(command), status)
    kind <- if (status == 2L) "quilar_input_error" else if (status == 1L) "quilar_run_failure"
            else "quilar_command_error"
    stop(structure(class = c(kind, "quilar_error", "error", "condition"),
                   list(message = text, call = call, exit_status = status)))
  }
  list(status = status, stdout = stdout, warnings = notes)
}

read_table <- function(path) {
  utils::read.csv(path, check.names = FALSE, stringsAsFactors = FALSE, na.strings = c("", "NA"))
}

# A named list or vector of ranges as --vary or --bounds arguments.
range_arguments <- function(ranges, option, what, call) {
  if (is.null(ranges) || !length(ranges)) return(character())
  if (is.null(names(ranges)) || any(!nzchar(names(ranges)))) {
    argument_error(call, sprintf("%s must be named by parameter keys, such as list(IMAX = %s)",
                                 what, "\"-50%:+100%\""))
  }
  texts <- vapply(ranges, function(r) {
    if (is.character(r) && length(r) == 1L && !is.na(r)) return(r)
    if (is.numeric(r) && length(r) == 2L && all(is.finite(r))) {
      return(paste(sprintf("%.17g", r), collapse = ":"))
    }
    argument_error(call, sprintf("each of %s is \"LOW:HIGH\" or c(LOW, HIGH), not %s", what,
                                 described(r)))
  }, "")
  as.vector(rbind(option, paste0(names(ranges), "=", texts)))
}

optional_number <- function(x, option, what, call) {
  if (is.null(x)) return(character())
  if (!is.numeric(x) || length(x) != 1L || !is.finite(x) || x < 1 || x != round(x)) {
    argument_error(call, sprintf("%s must be a whole number of at least 1, not %s", what,
                                 described(x)))
  }
  c(option, format(x, scientific = FALSE))
}

quilar_sensitivity <- function(p, vary, method = c("sobol", "morris", "oat"), samples = NULL,
                               outputs = NULL, at = NULL, out = tempfile("quilar-sensitivity-"),
                               jobs = NULL, seed = 0L, grid_error = TRUE) {
  call <- sys.call()
  method <- match.arg(method)
  command <- analysis_command("QUILAR_SENSITIVITY", "quilar-sensitivity", call)
  out <- path_argument(out, "out", call)
  flag_argument(grid_error, "grid_error", call)
  if (!is.numeric(seed) || length(seed) != 1L || !is.finite(seed) || seed != round(seed)) {
    argument_error(call, sprintf("seed must be a whole number, not %s", described(seed)))
  }
  if (missing(vary)) argument_error(call, "give vary, the ranges of the parameters to vary")
  dir.create(out, showWarnings = FALSE, recursive = TRUE)
  args <- c(analysis_base(p, out, call), range_arguments(vary, "--vary", "vary", call),
            "--method", method, optional_number(samples, "--samples", "samples", call),
            "--out", out, "--seed", format(seed, scientific = FALSE),
            optional_number(jobs, "--jobs", "jobs", call))
  for (o in outputs) args <- c(args, "--output", string_argument(o, "outputs", call))
  for (t in at) args <- c(args, "--at", if (is.numeric(t)) format(t, digits = 17) else
                          string_argument(t, "at", call))
  if (!grid_error) args <- c(args, "--no-grid-error")
  done <- run_analysis(command, args, ok = c(0L, 1L), call)
  indices <- read_table(file.path(out, "indices.csv"))
  attr(indices, "samples") <- read_table(file.path(out, "samples.csv"))
  attr(indices, "report") <- file.path(out, "report.html")
  attr(indices, "warnings") <- done$warnings
  attr(indices, "failed") <- done$status == 1L
  if (done$status == 1L) {
    warning(paste(c("runs of the design did not end normally", done$warnings),
                  collapse = "\n"), call. = FALSE)
  }
  indices
}

quilar_fit <- function(p, observed, free = NULL, bounds = NULL, out = tempfile("quilar-fit-"),
                       jobs = NULL, grid_error = TRUE) {
  call <- sys.call()
  command <- analysis_command("QUILAR_FIT", "quilar-fit", call)
  out <- path_argument(out, "out", call)
  flag_argument(grid_error, "grid_error", call)
  if (missing(observed)) argument_error(call, "give observed, a data frame or a CSV file")
  dir.create(out, showWarnings = FALSE, recursive = TRUE)
  if (is.data.frame(observed)) {
    path <- file.path(out, "observed.csv")
    utils::write.csv(observed, path, row.names = FALSE, na = "")
    observed <- path
  } else {
    observed <- path_argument(observed, "observed", call)
  }
  if (!is.null(free) && (!is.character(free) || anyNA(free) || !length(free))) {
    argument_error(call, sprintf("free must be parameter keys, not %s", described(free)))
  }
  args <- c(analysis_base(p, out, call), "--observed", observed, "--out", out,
            optional_number(jobs, "--jobs", "jobs", call))
  args <- c(args, if (is.null(free)) "--compare" else c("--free", paste(free, collapse = ",")))
  args <- c(args, range_arguments(bounds, "--bounds", "bounds", call))
  if (!grid_error) args <- c(args, "--no-grid-error")
  done <- run_analysis(command, args, ok = c(0L, 4L), call)
  fit <- list(converged = done$status == 0L, summary = done$stdout,
              statistics = read_table(file.path(out, "statistics.csv")),
              observations = read_table(file.path(out, "observations.csv")),
              report = file.path(out, "report.html"), warnings = done$warnings)
  if (!is.null(free)) {
    fit$estimates <- read_table(file.path(out, "estimates.csv"))
    correlation <- read_table(file.path(out, "correlation.csv"))
    rownames(correlation) <- correlation$parameter
    fit$correlation <- as.matrix(correlation[, -1L, drop = FALSE])
    fit$parameters <- quilar_read(file.path(out, "fitted", "Quifile.dat"))
  }
  if (!fit$converged) {
    warning(paste(c(done$stdout[1L], done$warnings), collapse = "\n"), call. = FALSE)
  }
  structure(fit, class = "quilar_fit")
}

print.quilar_fit <- function(x, ...) {
  writeLines(x$summary)
  invisible(x)
}
