test_that("a value set is read back by the program, every other byte kept", {
  p <- quilar_set(quilar_read(quilar_example()), "IMAX", 6e-7)
  p <- quilar_set(p, "INC", 20)
  expect_identical(quilar_get(p, "IMAX"), 6e-7)
  expect_identical(quilar_get(p, "INC"), 20L)
  before <- readLines(quilar_example())
  after <- strsplit(rawToChar(p$bytes), "\n")[[1]]
  expect_equal(which(before != after), c(2, 21))
  expect_equal(after[21], "IMAX     6.E-7")
  program <- program_run(p$bytes)
  run <- quilar_run(p)
  expect_identical(run$console_bytes, program$console)
  expect_identical(quilar_result_file_bytes(run),
                   read_bytes(file.path(program$folder, "potassium.r")))
  expect_equal(ncol(run$table), 47 + 11 * 20)
})

test_that("a value the columns cannot hold is refused with the nearest that fit", {
  p <- quilar_read(quilar_example())
  cnd <- tryCatch(quilar_set(p, "IMAX", 1.23456e-7), quilar_setting_error = function(e) e)
  expect_s3_class(cnd, "quilar_setting_error")
  expect_equal(c(cnd$below, cnd$above), c(1.2345e-7, 1.2346e-7))
  expect_equal(c(cnd$below_text, cnd$above_text), c("12345-7", "12346-7"))
  expect_error(quilar_set(p, "KD", 1), "Kd")
  expect_error(quilar_set(p, "INC", 2.5), "whole number")
  expect_identical(quilar_get(p, "Kd"), 5)
  expect_identical(quilar_get(p, "FILE"), "potassium.r")
})

test_that("a refusal without a nearest value on one side says NA, as R does", {
  p <- quilar_read(quilar_example())
  cnd <- tryCatch(quilar_set(p, "IMAX", Inf), quilar_setting_error = function(e) e)
  expect_identical(cnd$above, NA_real_)
  expect_identical(cnd$above_text, NA_character_)
  expect_false(is.na(cnd$below_text))
  expect_output(str(cnd$above_text), "chr NA")
})

test_that("nearest = TRUE writes the nearer of the values that fit and reports it", {
  p <- quilar_read(quilar_example())
  cases <- list(
    list(key = "IMAX", value = 1.23456e-7, written = 1.2346e-7, text = "12346-7"),
    list(key = "IMAX", value = 1.23454e-7, written = 1.2345e-7, text = "12345-7"),
    list(key = "IMAX", value = "1.234549e-7", written = 1.2345e-7, text = "12345-7"),
    list(key = "KM", value = 1 / 3, written = 0.333333, text = ".333333"),
    list(key = "INC", value = 3e9, written = 2147483647L, text = "#7FFFFFFF")
  )
  for (case in cases) {
    report <- expect_message(q <- quilar_set(p, case$key, case$value, nearest = TRUE),
                             class = "quilar_nearest")
    expect_identical(quilar_get(q, case$key), case$written)
    expect_identical(report$written, case$written)
    expect_identical(report$text, case$text)
    expect_match(conditionMessage(report), paste0("^", case$key, ": .* set as "))
  }
  # A value that fits is written as it is, without a word.
  expect_silent(q <- quilar_set(p, "IMAX", 6e-7, nearest = TRUE))
  expect_identical(q$bytes, quilar_set(p, "IMAX", 6e-7)$bytes)
  # The default stays exact, and a value with no neighbour that fits stays refused.
  expect_error(quilar_set(p, "IMAX", 1.23456e-7), class = "quilar_setting_error")
  expect_error(quilar_set(p, "INC", 2.5, nearest = TRUE), class = "quilar_setting_error")
  expect_error(quilar_set(p, "FILE", "a-name-too-long.r", nearest = TRUE),
               class = "quilar_setting_error")
})

test_that("a row of seq() values is written with nearest = TRUE, each the nearer that fits", {
  p <- quilar_read(quilar_example())
  for (value in seq(1e-7, 2e-7, length.out = 7)) {
    refusal <- tryCatch(quilar_set(p, "IMAX", value), quilar_setting_error = function(e) e)
    q <- suppressMessages(quilar_set(p, "IMAX", value, nearest = TRUE))
    got <- quilar_get(q, "IMAX")
    if (!inherits(refusal, "quilar_setting_error")) {
      expect_identical(got, value)
      next
    }
    expect_true(got %in% c(refusal$below, refusal$above))
    expect_lte(abs(got - value), min(abs(refusal$below - value), abs(refusal$above - value)))
  }
})

test_that("quilar_write replaces a file as a whole and leaves it as it was on failure", {
  folder <- tempfile("quilar-write-")
  dir.create(folder)
  target <- file.path(folder, "Quifile.dat")
  old <- read_bytes(quilar_example())
  writeBin(old, target)
  p <- quilar_set(quilar_read(target), "INC", 20)
  expect_identical(quilar_write(p, target), target)
  expect_identical(read_bytes(target), p$bytes)
  expect_identical(list.files(folder, all.files = TRUE, no.. = TRUE), "Quifile.dat")
  writeBin(old, target)

  # A folder is not replaced.
  expect_error(quilar_write(p, folder), "parameter file")
  expect_true(dir.exists(folder))

  # A write that fails part way, here at the file size limit of a process,
  # leaves the old file whole and nothing beside it.
  big <- quilar_read(text = c(readLines(target), strrep("x", 300000)))
  saved <- tempfile(fileext = ".rds")
  saveRDS(big, saved)
  code <- sprintf(paste0("m <- tryCatch({quilar::quilar_write(readRDS('%s'), '%s'); 'written'}, ",
                         "error = function(e) conditionMessage(e)); cat(m)"), saved, target)
  rscript <- file.path(R.home("bin"), "Rscript")
  shell <- sprintf("trap '' XFSZ; ulimit -f 64; exec %s -e %s", shQuote(rscript), shQuote(code))
  said <- system2("/bin/sh", c("-c", shQuote(shell)), stdout = TRUE, stderr = TRUE)
  expect_match(paste(said, collapse = "\n"), "cannot write parameter file '.*Quifile.dat': File too large")
  expect_identical(read_bytes(target), old)
  expect_identical(list.files(folder, all.files = TRUE, no.. = TRUE), "Quifile.dat")
})
