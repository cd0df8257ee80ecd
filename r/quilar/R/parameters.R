# The parameter file from R: read, looked up as the run looks it up, changed
# by the library's exact writer and written to disk as a whole.
#
# The simulation, the parameter file's reading and writing and the names of
# the result columns are QUILAR's own library, compiled into the package.

# The parameter file of the example that ships with the package.
quilar_example <- function() {
  system.file("examples", "potassium", "Quifile.dat", package = "quilar", mustWork = TRUE)
}

# Reads a parameter file (Quifile.dat) from `path`, or takes its `text` (a
# character vector of lines, or the file's bytes as a raw vector).
quilar_read <- function(path, text = NULL) {
  call <- sys.call()
  if (!is.null(text)) {
    if (is.raw(text)) {
      bytes <- text
    } else if (is.character(text) && !anyNA(text)) {
      bytes <- charToRaw(enc2native(paste(text, collapse = "\n")))
    } else {
      argument_error(call, sprintf("text must be lines (a character vector without NA) or bytes (a raw vector), not %s",
                                   described(text)))
    }
    return(structure(list(bytes = bytes, name = "Quifile.dat"), class = "quilar_parameters"))
  }
  if (missing(path)) argument_error(call, "give the path of a parameter file, or its text")
  file <- path_argument(path, "path", call)
  # Opened as the run opens it: only a regular file, a FIFO never waited for.
  bytes <- .Call(quilar_read_parameters_, file)
  if (is.character(bytes)) stop(sprintf("cannot open %s: %s", path, bytes), call. = FALSE)
  structure(list(bytes = bytes, name = path), class = "quilar_parameters")
}

lookups <- function(p) .Call(quilar_lookups_, p$bytes)

# Every parameter's value as the run reads it, a named list (keys as the
# program spells them: Kd, not KD).
quilar_values <- function(p) {
  found <- lookups(parameters_argument(p, sys.call()))
  values <- found$value
  values[found$malformed] <- list(NULL)
  names(values) <- found$key
  values
}

known_key <- function(found, key, call) {
  at <- match(string_argument(key, "key", call), found$key)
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
  call <- sys.call()
  found <- lookups(parameters_argument(p, call))
  at <- known_key(found, key, call)
  if (found$malformed[at]) {
    stop(sprintf("%s line %d: the value of %s cannot be read (the run stops there)",
                 p$name, found$line[at], key), call. = FALSE)
  }
  found$value[[at]]
}

# A value as a message shows it.
shown_value <- function(value) {
  if (is.character(value)) sprintf("\"%s\"", value) else as.character(value)
}

# The parameter file with `key` set to `value`, written into exactly the record
# the program reads for the key, in a text it reads back as exactly that value;
# every other byte as it was. A value the fixed columns cannot hold exactly is
# refused (a condition of class quilar_setting_error, with the nearest values
# that fit in `below` and `above`), or with `nearest = TRUE` replaced by the
# nearer of them, which a message of class quilar_nearest reports. A string
# stands for a value as a user writes it ("3e-7").
quilar_set <- function(p, key, value, nearest = FALSE) {
  call <- sys.call()
  found <- lookups(parameters_argument(p, call))
  at <- known_key(found, key, call)
  flag_argument(nearest, "nearest", call)
  if (is.character(value)) value <- enc2native(value)
  edit <- .Call(quilar_set_, p$bytes, key, value, nearest)
  if (!edit$ok) {
    stop(structure(class = c("quilar_setting_error", "error", "condition"),
                   list(message = paste0(key, ": ", edit$message), call = call,
                        key = key, value = value, below = edit$below, above = edit$above,
                        below_text = edit$below_text, above_text = edit$above_text)))
  }
  if (edit$nearest) {
    written <- if (found$kind[at] == "integer") as.integer(edit$written) else edit$written
    message(structure(class = c("quilar_nearest", "message", "condition"),
                      list(message = sprintf("%s: %s set as %s (\"%s\"), the nearest value its columns hold\n",
                                             key, shown_value(value), shown_value(written),
                                             edit$written_text),
                           call = call, key = key, value = value, written = written,
                           text = edit$written_text)))
  }
  p$bytes <- edit$bytes
  p
}

# Writes the parameter file's bytes to `path` as a whole: into a temporary file
# beside it, flushed to disk and renamed over it, so that an existing file is
# either replaced or, on any failure, left as it was.
quilar_write <- function(p, path) {
  call <- sys.call()
  parameters_argument(p, call)
  if (missing(path)) argument_error(call, "give the path to write the parameter file to")
  message <- .Call(quilar_write_parameters_, p$bytes, path_argument(path, "path", call))
  if (!is.null(message)) stop(message, call. = FALSE)
  invisible(path)
}

print.quilar_parameters <- function(x, ...) {
  cat(sprintf("<quilar parameters %s: %d bytes>\n", x$name, length(x$bytes)))
  invisible(x)
}
