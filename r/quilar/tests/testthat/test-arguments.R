# Every exported function refuses a wrong argument (NA, NULL, another type or
# length) with a quilar condition that names it, before anything is read, run
# or written: never a conversion error from deeper down, never NA taken for the
# text "NA". Paths are R strings, which cannot hold a NUL byte; bytes given
# where a path belongs are refused, so no path reaches the library cut short.

nul_path <- as.raw(c(charToRaw("Quifile.dat"), 0, charToRaw(".other")))

test_that("R itself cannot make a string with a NUL byte in it", {
  expect_error(rawToChar(nul_path), "embedded nul")
})

test_that("a wrong argument is refused with a quilar condition, and nothing is written", {
  p <- quilar_read(quilar_example())
  run <- quilar_run(p)
  folder <- tempfile("quilar-arguments-")
  dir.create(folder)
  old <- setwd(folder)
  on.exit(setwd(old))
  file.copy(quilar_example(), "Quifile.dat")
  argument <- "quilar_argument_error"
  setting <- "quilar_setting_error"
  cases <- list(
    list(quote(quilar_read(NA)), argument, "path must be one character string, not NA"),
    list(quote(quilar_read(NULL)), argument, "path must be one character string, not NULL"),
    list(quote(quilar_read(c("Quifile.dat", "x"))), argument, "not 2 strings"),
    list(quote(quilar_read(nul_path)), argument, "not a raw vector of 18 bytes"),
    list(quote(quilar_read()), argument, "give the path of a parameter file, or its text"),
    list(quote(quilar_read(text = NA)), argument, "text must be lines .* not NA"),
    list(quote(quilar_read(text = c("INC      5", NA))), argument, "text must be lines"),
    list(quote(quilar_read(text = 3)), argument, "text must be lines .* not a number"),
    list(quote(quilar_get(p, NA)), argument, "key must be one character string, not NA"),
    list(quote(quilar_get(p, c("INC", "AGE"))), argument, "key must be one character string"),
    list(quote(quilar_get("Quifile.dat", "INC")), argument, "p must be a parameter file"),
    list(quote(quilar_values(NULL)), argument, "p must be a parameter file .* not NULL"),
    list(quote(quilar_values(run)), argument, "not an object of class quilar_run"),
    list(quote(quilar_set(p, NA, 1)), argument, "key must be one character string, not NA"),
    list(quote(quilar_set(p, "FILE", NA_character_)), setting, "^FILE: NA is no value"),
    list(quote(quilar_set(p, "FILE", NA)), setting, "^FILE: NA is no value"),
    list(quote(quilar_set(p, "IMAX", NA_real_)), setting, "^IMAX: NA is no value"),
    list(quote(quilar_set(p, "INC", NA_integer_)), setting, "^INC: NA is no value"),
    list(quote(quilar_set(p, "IMAX", NULL)), setting, "^IMAX: give one value"),
    list(quote(quilar_set(p, "IMAX", c(1e-7, 2e-7))), setting, "^IMAX: give one value"),
    list(quote(quilar_set(p, "IMAX", TRUE)), setting, "give a number or a string"),
    list(quote(quilar_set(p, "INC", factor("20"))), setting, "give a number or a string"),
    list(quote(quilar_set(p, "IMAX", list(1e-7))), setting, "give a number or a string"),
    list(quote(quilar_set(p, "FILE", 3)), setting, "give a string"),
    list(quote(quilar_set(p, "INC", 1e30)), setting, "beyond the signed 32-bit integers"),
    list(quote(quilar_set(p, "IMAX", "3e-7x")), setting, "not a decimal number"),
    list(quote(quilar_set(p, "IMAX", 1e-7, nearest = NA)), argument,
         "nearest must be TRUE or FALSE, not NA"),
    list(quote(quilar_set(p, "IMAX", 1e-7, nearest = "yes")), argument, "nearest must be TRUE"),
    list(quote(quilar_write(p)), argument, "give the path"),
    list(quote(quilar_write(p, NA)), argument, "path must be one character string, not NA"),
    list(quote(quilar_write(p, nul_path)), argument, "not a raw vector"),
    list(quote(quilar_write(NULL, "out.dat")), argument, "p must be a parameter file"),
    list(quote(quilar_run(p, name = NA)), argument, "name must be one character string, not NA"),
    list(quote(quilar_run(p, name = nul_path)), argument, "name must be one .* raw vector"),
    list(quote(quilar_run(p, name = 1)), argument, "name must be one character string"),
    list(quote(quilar_run(NA_character_)), argument, "p must be one character string, not NA"),
    list(quote(quilar_run(c("Quifile.dat", "x"))), argument, "not 2 strings"),
    list(quote(quilar_run(NULL)), argument, "p must be a parameter file .* not NULL"),
    list(quote(quilar_run(nul_path)), argument, "not a raw vector of 18 bytes"),
    list(quote(quilar_result_file_bytes(NULL)), argument, "run must be a run"),
    list(quote(quilar_result_file_bytes(p)), argument, "run must be a run"),
    list(quote(quilar_write_result_file(run, NA)), argument, "path must be one character string"),
    list(quote(quilar_write_result_file(run, nul_path)), argument, "not a raw vector"),
    list(quote(quilar_write_result_file(p, "out.r")), argument, "run must be a run")
  )
  for (case in cases) {
    cnd <- tryCatch(eval(case[[1]]), condition = function(e) e)
    label <- deparse(case[[1]])
    expect_true(inherits(cnd, case[[2]]), label = label,
                info = paste(class(cnd), collapse = " "))
    expect_match(conditionMessage(cnd), case[[3]], label = label)
  }
  expect_identical(sort(list.files(all.files = TRUE, no.. = TRUE)), "Quifile.dat")
  expect_identical(read_bytes("Quifile.dat"), read_bytes(quilar_example()))
})

test_that("a file that is no regular file is not read as a parameter file", {
  expect_error(quilar_read(tempdir()), "not a regular file")
  expect_error(quilar_read(file.path(tempdir(), "no-such-file")), "no such file")
  # A FIFO is refused at once, not waited for.
  fifo <- tempfile("quilar-fifo-")
  skip_if_not(system2("mkfifo", fifo) == 0, "no mkfifo")
  on.exit(unlink(fifo))
  expect_error(quilar_read(fifo), "not a regular file \\(a FIFO or a device\\)")
})

test_that("a path marked in another encoding names the file that R's own functions name", {
  skip_if_not(isTRUE(l10n_info()$`UTF-8`), "the session is not in UTF-8")
  folder <- tempfile("quilar-encoding-")
  dir.create(folder)
  name <- "caf\xe9.r"
  Encoding(name) <- "latin1"
  path <- file.path(folder, name)
  quilar_write_result_file(quilar_run(quilar_example()), path)
  expect_true(file.exists(path))
  quilar_write(quilar_read(quilar_example()), path)
  expect_identical(read_bytes(path), read_bytes(quilar_example()))
  expect_length(list.files(folder), 1)
})
