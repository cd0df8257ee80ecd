cases <- list(
  list(key = "V", value = "1x.0", class = "quilar_parameter_error", status = 2),
  list(key = "LI", value = "0.0", class = "quilar_arithmetic_fault", status = 1),
  list(key = "DELTA", value = "0.0", class = "quilar_run_failure", status = 1)
)

for (case in cases) {
  test_that(paste("an early end signals", case$class, "with the program's message"), {
    text <- example_with(case$key, case$value)
    program <- program_run(text)
    # (LI 0 and DELTA 0 are warned of before the run; test-warnings.R is about that.)
    cnd <- tryCatch(suppressWarnings(quilar_run(quilar_read(text = text)),
                                     classes = "quilar_warning"),
                    quilar_error = function(e) e)
    expect_s3_class(cnd, c(case$class, "quilar_error", "error"))
    expect_equal(cnd$exit_status, case$status)
    expect_equal(program$status, case$status)
    expect_identical(cnd$run$console_bytes, program$console)
    expect_true(grepl(cnd$run$message, conditionMessage(cnd), fixed = TRUE))
    shown <- c(rawToChar(program$console), program$stderr)
    expect_true(any(grepl(cnd$run$message, shown, fixed = TRUE)))
  })
}
