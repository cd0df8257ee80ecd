# The run's warnings in R: a data frame on the run and warnings of class
# quilar_warning, in the words of quilar's standard error; strict = TRUE takes
# them for errors, as quilar --strict does.

caught_warnings <- function(expr) {
  caught <- list()
  value <- withCallingHandlers(expr, quilar_warning = function(w) {
    caught[[length(caught) + 1L]] <<- w
    invokeRestart("muffleWarning")
  })
  list(value = value, warnings = caught)
}

test_that("the shipped example warns of nothing", {
  got <- caught_warnings(quilar_run(quilar_example()))
  expect_length(got$warnings, 0L)
  expect_equal(nrow(got$value$warnings), 0L)
  expect_equal(quilar_run(quilar_example(), strict = TRUE)$outcome, "normal end")
})

test_that("each warning is data and an R warning in quilar's words", {
  text <- paste0(example_with("R", "-0.02"), "IMX      3.0E-7\n")
  got <- caught_warnings(quilar_run(quilar_read(text = text)))
  run <- got$value
  expect_equal(run$outcome, "normal end")
  expect_equal(run$warnings$line, c(19L, 28L, 0L))
  expect_equal(run$warnings$key, c("R", "", ""))
  expect_equal(run$warnings$text[2], "\"IMX\" is read by no key")
  expect_match(run$warnings$text[3], "^864 reports of pools below zero from TIMED ")
  expect_equal(vapply(got$warnings, conditionMessage, ""), run$warnings$message)
  expect_equal(got$warnings[[1]]$key, "R")
  program <- program_run(text)
  expect_equal(program$stderr, paste0("quilar: warning: ", run$warnings$message))
})

test_that("strict stops before the run and after pools below zero", {
  mistyped <- quilar_read(text = sub("IMAX ", "IMX  ", example_with("KM", "0.015"), fixed = TRUE))
  cnd <- tryCatch(suppressWarnings(quilar_run(mistyped, strict = TRUE), classes = "quilar_warning"),
                  quilar_parameter_error = function(e) e)
  expect_s3_class(cnd, "quilar_parameter_error")
  expect_equal(cnd$exit_status, 2)
  expect_equal(cnd$console, "")
  expect_match(conditionMessage(cnd), "a strict run does not start with any", fixed = TRUE)
  drained <- example_with("SWB", "1")
  for (record in list(c("IMAX", "1.0E20"), c("CLI", "1.0E30"), c("FINTIM", "0.1"))) {
    lines <- strsplit(drained, "\n")[[1]]
    at <- which(startsWith(lines, paste0(record[1], " ")))[1]
    lines[at] <- paste0(formatC(record[1], width = -9), record[2])
    drained <- paste0(paste(lines, collapse = "\n"), "\n")
  }
  p <- quilar_read(text = drained)
  expect_equal(suppressWarnings(quilar_run(p), classes = "quilar_warning")$outcome, "normal end")
  cnd <- tryCatch(suppressWarnings(quilar_run(p, strict = TRUE), classes = "quilar_warning"),
                  quilar_run_failure = function(e) e)
  expect_s3_class(cnd, "quilar_run_failure")
  expect_equal(cnd$exit_status, 1)
  expect_error(quilar_run(p, strict = NA), class = "quilar_argument_error")
})
