\name{quilar_run}
\alias{quilar_run}
\alias{print.quilar_run}
\alias{summary.quilar_run}
\alias{print.summary.quilar_run}
\alias{quilar_error}
\alias{quilar_parameter_error}
\alias{quilar_arithmetic_fault}
\alias{quilar_run_failure}
\alias{quilar_argument_error}
\alias{quilar_warning}
\title{Run a Parameter File}
\description{
  Runs a parameter file as the program \command{quilar} does and returns the
  run: how it ended, its console, and its result table as data frames.
}
\usage{
quilar_run(p, name = NULL, strict = FALSE)

\method{print}{quilar_run}(x, ...)

\method{summary}{quilar_run}(object, ...)

\method{print}{summary.quilar_run}(x, ...)
}
\arguments{
  \item{p}{a parameter file from \code{\link{quilar_read}}, or the path of
    one (one character string).}
  \item{name}{the result file's name when \code{FILE} is blank, one string;
    \code{NULL} for none.}
  \item{strict}{\code{TRUE} takes the run's warnings for errors, as
    \command{quilar --strict} does: a warning about the parameter file stops
    the run before anything is run (\code{quilar_parameter_error}, with an
    empty console), and reports of pools below zero end it as a
    \code{quilar_run_failure}.}
  \item{x}{a run, or its summary.}
  \item{object}{a run.}
  \item{...}{ignored.}
}
\details{
  The run is made in R's own process and thread. Ctrl-C (or the stop button)
  stops it within 50 ms and passes the interrupt on to R. Nothing is written
  to disk: \code{\link{quilar_write_result_file}} writes the result file.
}
\value{
  A list of class \code{quilar_run}:
  \item{outcome}{\code{"normal end"}.}
  \item{exit_status}{the program's exit status, 0.}
  \item{message, detail}{the program's words on how the run ended.}
  \item{fault}{the kind of an arithmetic fault, \code{NA} for none.}
  \item{console}{the console text with its CR LF line ends;
    \code{console_bytes} the same as bytes.}
  \item{result_name}{the result file's name.}
  \item{warnings}{a data frame of the run's warnings, one a row, by line and
    then that of the pools below zero: \code{line} (of the parameter file, 0
    for none), \code{key} (the parameter concerned, \code{""} for none),
    \code{text}, and \code{message} as \command{quilar} prints it after
    \code{"quilar: warning: "}; \code{more_warnings} counts those beyond a
    thousand.}
  \item{table}{a data frame with one row per print time and one column per
    recorded variable, named as \command{quilar-table} names them
    (\code{TIME}, \code{V-pot}, \code{XL(3)}, \code{LI_2}), each value the
    number that the result file holds.}
  \item{long}{the tidy form as \command{quilar-table --long} writes it:
    \code{time_s}, \code{variable} (the name without its index),
    \code{layer} (-1 for a scalar) and \code{value}.}
  \item{columns}{every column's \code{name}, \code{label}, \code{variable},
    \code{layer}, \code{kind}, \code{unit} and \code{meaning}.}
  \item{handle}{the run inside the library, for its result file; a run saved
    and loaded again has none.}

  \code{summary} gives the outcome, the number of print times, the time span
  in days and the first and last value of every scalar column that changes
  over the run (the clock, the step, the totals and the balances).
}
\section{Warnings}{
  What a run does without a word but most likely not as meant is said by a
  warning of class \code{quilar_warning} (with \code{line}, \code{key} and
  \code{text}), one for each row of \code{warnings}: a key that finds no
  record while a record looks like it (\code{IMX} for \code{IMAX}), a record
  no key reads, characters in columns that are never read, a real whose
  implied decimals make it another number (\code{V 10} reads 0.001), a value
  no root or soil can have, and the reports of pools below zero. Silence them
  with \code{suppressWarnings(quilar_run(p), classes = "quilar_warning")}.
}
\section{Conditions}{
  A run that does not end normally is an error with the run
  (\code{run}), \code{outcome}, \code{exit_status}, \code{console},
  \code{detail} and \code{fault}, of class \code{quilar_error} and of one of
  \itemize{
    \item \code{quilar_parameter_error}: the parameter file cannot be used (it
      is missing, a value cannot be read, \code{INC} is out of range); exit
      status 2.
    \item \code{quilar_arithmetic_fault}: a division by zero, an invalid
      operation or an overflow of the model; exit status 1.
    \item \code{quilar_run_failure}: no time step fits, or the clock does not
      advance; exit status 1.
  }
  A wrong argument (\code{NA}, \code{NULL}, another type or length) is an
  error of class \code{quilar_argument_error}, given before anything is run.
}
\seealso{\code{\link{quilar_write_result_file}}, \code{\link{quilar_set}}}
\examples{
run <- quilar_run(quilar_example())
run
summary(run)
head(run$table[, c("TIMEH", "TOTRT", "XLC(10)")])
run$columns[run$columns$name == "TOTRT", c("unit", "meaning")]

bad <- quilar_read(text = "INC      0\n")
tryCatch(quilar_run(bad), quilar_parameter_error = function(e) conditionMessage(e))
}
