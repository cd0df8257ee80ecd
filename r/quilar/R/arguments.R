# The checks of the exported functions' arguments. A wrong argument is an R
# error of class quilar_argument_error that names the function and the
# argument, given before anything is read, run or written, never a conversion
# error from deeper down or a value passed on as the text "NA".

argument_error <- function(call, text) {
  stop(structure(class = c("quilar_argument_error", "error", "condition"),
                 list(message = text, call = call)))
}

# What an argument is, for a message: "NULL", "NA", "a raw vector of 12
# bytes", "2 strings", "a number".
described <- function(x) {
  if (is.null(x)) return("NULL")
  if (is.atomic(x) && length(x) == 1L && is.na(x)) return("NA")
  if (is.raw(x)) return(sprintf("a raw vector of %d bytes", length(x)))
  if (is.character(x) && length(x) != 1L) return(sprintf("%d strings", length(x)))
  if (is.atomic(x) && length(x) != 1L) return(sprintf("%d values", length(x)))
  if (is.character(x)) return("a string")
  if (is.numeric(x) && !is.object(x)) return("a number")
  if (is.logical(x)) return(sprintf("%s", x))
  sprintf("an object of class %s", class(x)[1L])
}

# One string, not NA.
string_argument <- function(x, what, call) {
  if (!is.character(x) || length(x) != 1L || is.na(x)) {
    argument_error(call, sprintf("%s must be one character string, not %s", what, described(x)))
  }
  x
}

# A path: one string, its ~ expanded, in the native encoding as R's own file
# functions pass it to the system. An R string cannot hold a NUL byte, so no
# path is cut short on its way; bytes (a raw vector) are no path.
path_argument <- function(x, what, call) {
  path.expand(enc2native(string_argument(x, what, call)))
}

flag_argument <- function(x, what, call) {
  if (!is.logical(x) || length(x) != 1L || is.na(x)) {
    argument_error(call, sprintf("%s must be TRUE or FALSE, not %s", what, described(x)))
  }
  x
}

# A parameter file as quilar_read() gives it.
parameters_argument <- function(p, call) {
  if (!inherits(p, "quilar_parameters") || !is.raw(p$bytes) || !is.character(p$name) ||
      length(p$name) != 1L || is.na(p$name)) {
    argument_error(call, sprintf("p must be a parameter file from quilar_read(), not %s",
                                 described(p)))
  }
  p
}

# A run as quilar_run() gives it.
run_argument <- function(run, call) {
  if (!inherits(run, "quilar_run") || !inherits(run$handle, "externalptr")) {
    argument_error(call, sprintf("run must be a run from quilar_run(), not %s", described(run)))
  }
  run
}
