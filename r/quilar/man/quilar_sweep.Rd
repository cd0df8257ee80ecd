\name{quilar_sweep}
\alias{quilar_sweep}
\alias{quilar_sweep_error}
\title{Run a Parameter File Once for Every Row of a Table}
\description{
  Runs a parameter file with the values of each row of a table, many runs at
  once in threads of R's process, and keeps of each run only the result
  columns asked for, at every print time or at chosen times.
}
\usage{
quilar_sweep(base, rows, jobs = NULL, keep = "*", times = NULL, unread = "refuse")
}
\arguments{
  \item{base}{a parameter file from \code{\link{quilar_read}}, or the path of
    one.}
  \item{rows}{a data frame, or a list of vectors of one length, whose names
    are parameter keys as the program spells them (\code{Kd}, not \code{KD}):
    a number is a value of the key's kind, a string is read as a user writes
    the value (\code{"3e-7"}), \code{NA} keeps the base file's value.}
  \item{jobs}{the threads that make runs, a whole number; \code{NULL} for
    every core R may use.}
  \item{keep}{the result columns to keep, named as \command{quilar-table}
    names them (\code{"TOTRT"}, \code{"XLC(3)"}); \code{"XLC(*)"} keeps a
    per-layer quantity in every layer, \code{"*"} every scalar column.}
  \item{times}{the simulated times (\code{TIME}, seconds) to keep the columns
    at; \code{NULL} for every print time of each run.}
  \item{unread}{\code{"refuse"} (the default): a row with a key that its run
    does not read under its switches is refused, as \command{quilar-sweep}
    refuses it; \code{"warn"}: it runs, and its \code{warnings} say that the
    value has no effect.}
}
\details{
  Every row's file is the base file with the row's values written by the
  program's own writer, and every row is checked with the program's lookups
  before anything runs: a value that its field cannot hold, a key that the
  run does not read under the row's switches (\code{B} unless \code{SWE} is
  2, \code{DE} unless \code{SWF} is 0; unless \code{unread = "warn"}), or a
  kept column that a run does not record stops the sweep with an error of class \code{quilar_sweep_error},
  whose \code{refusals} name each row and key, and nothing runs. A run that
  does not end normally is recorded with its outcome and message, and the
  others go on.

  At a chosen time that is a print time, a value is the one recorded there;
  between two print times it is linear in \code{TIME} between their values;
  before the first print time and after the last it is \code{NA}. Each run
  gives the same values as \code{\link{quilar_run}} of its file, whatever
  \code{jobs} is. Ctrl-C (or the stop button) stops the runs under way within
  50 ms and passes the interrupt on to R.
}
\value{
  A data frame in wide form, one row per run and time (a run that kept no
  value, having ended early, has one row with \code{time} \code{NA}):
  \item{run}{the row of \code{rows}, from 1.}
  \item{\ldots}{the row's values, a column for each key of \code{rows}.}
  \item{outcome, exit_status, message}{how the run ended, as
    \code{\link{quilar_run}} tells it.}
  \item{warnings}{the run's warnings, one a line (\code{""} for none).}
  \item{time}{the chosen time, or the print time's \code{TIME} (s).}
  \item{\ldots}{the kept columns, each value the number the result file
    holds; a per-layer quantity as one column per layer, \code{XLC(1)} to
    \code{XLC(n)} for the most layers of any run (\code{NA} beyond a run's
    own).}
  The attribute \code{"columns"} gives each kept column's \code{name},
  \code{unit} and \code{meaning}.
}
\seealso{\code{\link{quilar_run}}, \code{\link{quilar_set}}}
\examples{
rows <- data.frame(IMAX = c(3e-7, 6e-7), KM = c("0.015", "0.03"))
sweep <- quilar_sweep(quilar_example(), rows, jobs = 2, keep = c("TOTRT", "XLC(*)"),
                      times = c(21600, 43200, 86400))
sweep[, c("run", "IMAX", "KM", "time", "TOTRT", "XLC(10)")]
attr(sweep, "columns")[1, ]

bad <- data.frame(IMAX = 1.23456e-7)
tryCatch(quilar_sweep(quilar_example(), bad), quilar_sweep_error = function(e) e$refusals)
}
