# quilar_sensitivity and quilar_fit run the commands of the same build
# (QUILAR_SENSITIVITY, QUILAR_FIT) and read their files.

test_that("a one-at-a-time study reads indices.csv with the grid's error beside it", {
  program("QUILAR_SENSITIVITY")
  indices <- quilar_sensitivity(quilar_example(), list(IMAX = "-50%:+100%", FRAOPT = c(0, 1)),
                                method = "oat", at = c("12h", 86400))
  expect_identical(names(indices)[1:8], c("method", "parameter", "output", "time_s",
                                          "statistic", "value", "ci_low", "ci_high"))
  expect_setequal(indices$time_s, c(43200, 86400))
  fraopt <- indices[indices$parameter == "FRAOPT", ]
  expect_true(all(fraopt$value == 0))
  expect_true(all(startsWith(fraopt$note, "inconclusive: below the grid's error of")))
  expect_true(all(is.finite(indices$grid_error)))
  expect_equal(nrow(attr(indices, "samples")), 8L)  # LOW, HIGH and two steps each
  expect_true(file.exists(attr(indices, "report")))
})

test_that("a bad range is an error of class quilar_input_error naming it", {
  program("QUILAR_SENSITIVITY")
  expect_error(quilar_sensitivity(quilar_example(), list(KD = "1:2"), grid_error = FALSE),
               "'KD' is not a parameter key of quilar", class = "quilar_input_error")
  expect_error(quilar_sensitivity(quilar_example(), list("1:2")),
               class = "quilar_argument_error")
})

test_that("a fit recovers IMAX from the example's uptake with another IMAX", {
  program("QUILAR_FIT")
  truth <- quilar_run(quilar_set(quilar_read(quilar_example()), "IMAX", 4.2e-7))$table
  at <- truth$TIME > 0 & truth$TIME %% 7200 == 0
  observed <- data.frame(time_s = truth$TIME[at], TOTRT = truth$TOTRT[at])
  fit <- quilar_fit(quilar_example(), observed, free = "IMAX", grid_error = FALSE)
  expect_true(fit$converged)
  expect_equal(fit$estimates$estimate, 4.2e-7, tolerance = 1e-3)
  expect_equal(quilar_get(fit$parameters, "IMAX"), fit$estimates$estimate)
  expect_gt(fit$statistics$nse[fit$statistics$column == "TOTRT"], 0.999)

  compared <- quilar_fit(quilar_example(), observed, grid_error = FALSE)
  expect_null(compared$estimates)
  expect_lt(compared$statistics$ratio_pred_obs, 0.8)

  expect_warning(bounded <- quilar_fit(quilar_example(), observed, free = "IMAX",
                                       bounds = list(IMAX = c(1e-7, 3.5e-7)), grid_error = FALSE),
                 "IMAX reached its upper bound")
  expect_false(bounded$converged)
})

test_that("observations outside the run are refused with their line", {
  program("QUILAR_FIT")
  observed <- data.frame(time_h = c(1, 30), TOTRT = c(1e-4, 3e-3))
  expect_error(quilar_fit(quilar_example(), observed, free = "IMAX", grid_error = FALSE),
               "line 3: time_h 30 \\(108000 s\\) is outside the run",
               class = "quilar_input_error")
})
