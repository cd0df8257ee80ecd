# The command-line programs of the same build, for the comparisons; the tests
# that need them are skipped where they are not given (QUILAR, QUILAR_TABLE).
program <- function(variable) {
  path <- Sys.getenv(variable)
  if (!nzchar(path)) skip(paste(variable, "names no program"))
  path
}

# The command-line program on a copy of a parameter file text in a fresh
# folder: its console bytes, exit status and folder.
program_run <- function(text) {
  quilar <- program("QUILAR")
  folder <- tempfile("quilar-")
  dir.create(folder)
  writeBin(if (is.raw(text)) text else charToRaw(text), file.path(folder, "Quifile.dat"))
  out <- file.path(folder, "stdout")
  quilar <- normalizePath(quilar)
  old <- setwd(folder)
  on.exit(setwd(old))
  status <- system2(quilar, stdout = out, stderr = file.path(folder, "stderr"))
  list(console = readBin(out, "raw", n = file.info(out)$size), status = status, folder = folder,
       stderr = readLines(file.path(folder, "stderr"), warn = FALSE))
}

# The example's text with one record's value replaced (from column 10).
example_with <- function(key, value) {
  lines <- readLines(quilar_example())
  at <- which(startsWith(lines, paste0(key, " ")))[1]
  lines[at] <- paste0(formatC(key, width = -9), value)
  paste0(paste(lines, collapse = "\n"), "\n")
}

read_bytes <- function(path) readBin(path, "raw", n = file.info(path)$size)
