test_that("every row of a sweep gives the values of its own run", {
  rows <- data.frame(IMAX = c(3e-7, 6e-7, 6e-7), KM = c("0.015", "0.015", "0.03"),
                     INC = c(10L, 4L, 0L))
  sweep <- quilar_sweep(quilar_example(), rows, jobs = 2, keep = c("TOTRT", "XLC(*)"))
  expect_identical(names(sweep)[1:9], c("run", "IMAX", "KM", "INC", "outcome", "exit_status",
                                        "message", "warnings", "time"))
  expect_identical(names(sweep)[10:20], c("TOTRT", sprintf("XLC(%d)", 1:10)))
  expect_identical(unique(sweep$outcome), c("normal end", "error stop"))
  p <- quilar_read(quilar_example())
  for (r in 1:2) {
    one <- quilar_set(quilar_set(quilar_set(p, "IMAX", rows$IMAX[r]), "KM", rows$KM[r]),
                      "INC", rows$INC[r])
    run <- quilar_run(one)
    mine <- sweep[sweep$run == r, ]
    expect_identical(mine$time, run$table$TIME)
    expect_identical(mine$TOTRT, run$table$TOTRT)
    layers <- sprintf("XLC(%d)", seq_len(rows$INC[r]))
    expect_identical(unname(as.matrix(mine[, layers])), unname(as.matrix(run$table[, layers])))
    expect_true(all(is.na(mine[, setdiff(sprintf("XLC(%d)", 1:10), layers)])))
  }
  failed <- sweep[sweep$run == 3, ]
  expect_equal(nrow(failed), 1)
  expect_equal(failed$exit_status, 2)
  expect_true(is.na(failed$time) && is.na(failed$TOTRT))
  expect_identical(attr(sweep, "columns")$unit[1:2], c("umol", "umol/cm3"))
})

test_that("chosen times are exact at print times, linear between them and NA outside", {
  sweep <- quilar_sweep(quilar_example(), list(KM = 0.02), keep = "TOTRT",
                        times = c(3600, 5400, 1e6))
  run <- quilar_run(quilar_set(quilar_read(quilar_example()), "KM", 0.02))
  totrt <- run$table$TOTRT[run$table$TIME %in% c(3600, 7200)]
  expect_identical(sweep$time, c(3600, 5400, 1e6))
  expect_identical(sweep$TOTRT[1], totrt[1])
  expect_true(sweep$TOTRT[2] > totrt[1] && sweep$TOTRT[2] < totrt[2])
  expect_true(is.na(sweep$TOTRT[3]))
})

test_that("rows that cannot be written stop the sweep before anything runs", {
  rows <- data.frame(IMAX = c(3e-7, 1.23456e-7), KM = c(0.015, NA))
  e <- tryCatch(quilar_sweep(quilar_example(), rows), quilar_sweep_error = function(e) e)
  expect_s3_class(e, "quilar_sweep_error")
  expect_match(e$refusals[1], "^row 2, key IMAX: 1.23456e-7 cannot be written")
  expect_length(e$refusals, 1)
  expect_error(quilar_sweep(quilar_example(), list(KD = 1)), "Kd")
  expect_error(quilar_sweep(quilar_example(), rows, jobs = 0), class = "quilar_argument_error")
  expect_error(quilar_sweep(quilar_example(), rows, keep = NA), class = "quilar_argument_error")
  expect_error(quilar_sweep(quilar_example(), list(KM = 0.02), keep = "TOTRX"),
               "no result column .* is named TOTRX", class = "quilar_sweep_error")
  expect_error(quilar_sweep(quilar_example(), rows, unread = "ignore"),
               class = "quilar_argument_error")
})

test_that("a key the switches leave unread is refused, or run with a warning when asked", {
  # A record of B of its own above BD's; B is read only when SWE is 2 (the
  # example has SWE 0).
  folder <- tempfile("quilar-unread-")
  dir.create(folder)
  on.exit(unlink(folder, recursive = TRUE))
  path <- file.path(folder, "Quifile.dat")
  lines <- readLines(system.file("examples", "potassium", "Quifile.dat", package = "quilar"))
  writeLines(append(lines, "B        6.8", after = 0), path)
  e <- tryCatch(quilar_sweep(path, list(B = 7)), quilar_sweep_error = function(e) e)
  expect_s3_class(e, "quilar_sweep_error")
  expect_match(e$refusals[1], "key B: quilar does not read B")
  swept <- quilar_sweep(path, list(B = 7), keep = "TOTRT", unread = "warn")
  expect_true(all(swept$outcome == "normal end"))
  expect_match(swept$warnings[1], "does not read B")
})
