test_that("a run of the shipped example gives the program's console and result file", {
  text <- read_bytes(quilar_example())
  program <- program_run(text)
  expect_equal(program$status, 0)
  run <- quilar_run(quilar_read(quilar_example()))
  expect_equal(run$outcome, "normal end")
  expect_identical(run$console_bytes, program$console)
  expect_identical(run$console, rawToChar(program$console))
  mine <- tempfile(fileext = ".r")
  quilar_write_result_file(run, mine)
  expected <- read_bytes(file.path(program$folder, "potassium.r"))
  expect_identical(read_bytes(mine), expected)
  expect_identical(quilar_result_file_bytes(run), expected)
})

# R's own number reader takes a few decimal texts one unit in the last place
# off ("0.0499549"); the package's values are the correctly rounded doubles of
# quilar-table's texts. A value of another single-precision number would be
# some ten million units off.
same_numbers <- function(actual, expected) {
  expect_equal(actual, expected, tolerance = 4 * .Machine$double.eps, ignore_attr = TRUE)
}

test_that("the table and the long form are what read.csv gives from quilar-table", {
  run <- quilar_run(quilar_example())
  result <- tempfile()
  quilar_write_result_file(run, result)
  csv <- function(form) {
    out <- tempfile()
    expect_equal(system2(program("QUILAR_TABLE"), c(shQuote(result), form, "--out", out)), 0)
    read.csv(out, check.names = FALSE, stringsAsFactors = FALSE)
  }
  wide <- csv("--wide")
  expect_identical(names(run$table), names(wide))
  expect_equal(nrow(run$table), 25)
  same_numbers(run$table, wide)
  long <- csv("--long")
  expect_identical(names(run$long), names(long))
  expect_identical(run$long$variable, long$variable)
  expect_identical(run$long$layer, long$layer)
  same_numbers(run$long$value, long$value)
  same_numbers(run$long$time_s, long$time_s)
})

test_that("the columns are described as the program describes them", {
  run <- quilar_run(quilar_example())
  expect_identical(run$columns$name, names(run$table))
  expect_equal(run$columns$unit[run$columns$name == "TOTRT"], "umol")
  expect_equal(run$columns$variable[run$columns$name == "XL(10)_2"], "XL_2")
  expect_equal(run$columns$layer[run$columns$name == "TIME"], -1L)
})

test_that("str and summary show a run, with its fault NA or named", {
  run <- quilar_run(quilar_example())
  expect_identical(run$fault, NA_character_)
  expect_output(str(run), "fault *: chr NA")
  s <- summary(run)
  expect_s3_class(s, "summary.quilar_run")
  expect_equal(s$print_times, 25)
  expect_identical(s$values$name[1:3], c("TIME", "TIMEH", "TIMED"))
  expect_identical(s$values$last[s$values$name == "TOTRT"], run$table$TOTRT[25])
  expect_false("V-pot" %in% s$values$name)
  expect_output(print(s), "25 print times from TIMED 0 to 1 days")
  expect_output(print(s), "TOTRT +umol +0 +0.002458")

  fault <- tryCatch(quilar_run(quilar_read(text = example_with("LI", "0.0"))),
                    quilar_error = function(e) e, quilar_warning = function(w) NULL)
  expect_null(fault)  # LI 0 is warned of before the run
  fault <- tryCatch(suppressWarnings(quilar_run(quilar_read(text = example_with("LI", "0.0"))),
                                     classes = "quilar_warning"),
                    quilar_error = function(e) e)
  expect_type(fault$fault, "character")
  expect_false(is.na(fault$fault))
  expect_output(str(fault$run), "fault")
  expect_output(print(summary(fault$run)), "arithmetic fault \\(exit status 1\\)")
})
