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
