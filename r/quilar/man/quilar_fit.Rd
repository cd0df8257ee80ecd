\name{quilar_fit}
\alias{quilar_fit}
\alias{print.quilar_fit}
\title{Fit Parameters to Observations, or Compare a File with Them}
\description{
  Estimates parameters of a parameter file from measurements by least
  squares, with intervals, their correlation and the statistics the field
  reports; without \code{free}, compares the file as it is with them.
}
\usage{
quilar_fit(p, observed, free = NULL, bounds = NULL, out = tempfile("quilar-fit-"),
           jobs = NULL, grid_error = TRUE)

\method{print}{quilar_fit}(x, ...)
}
\arguments{
  \item{p}{a parameter file from \code{\link{quilar_read}}, or the path of one.}
  \item{observed}{a data frame or the path of a CSV file: a time column
    (\code{time_s}, \code{time_h} or \code{time_d}), columns named as the
    result table's (\code{TOTRT}, \code{XLC(1)}) and optional
    \code{sd_<column>} columns, the measurements' standard deviations.}
  \item{free}{the real parameters to estimate; \code{NULL} compares the file
    as it is.}
  \item{bounds}{bounds of free parameters, named by key: \code{"LOW:HIGH"} or
    \code{c(LOW, HIGH)}.}
  \item{out}{the folder that gets the fit's files.}
  \item{jobs}{runs at a time (default every core).}
  \item{grid_error}{run the accuracy study at the optimum: the grid's error
    beside the statistics.}
  \item{x}{a fit.}
  \item{...}{ignored.}
}
\details{
  R cannot import the Python module in which the fit is written, so this
  function runs the command \command{quilar-fit} (installed with QUILAR, found
  on \code{PATH} or through the environment variable \code{QUILAR_FIT}) and
  reads the CSV files it writes into \code{out}. The estimates are values the
  parameter file's fields hold, and \file{fitted/Quifile.dat} runs to the
  fitted curve; \file{report.html} is its page with the plots.
}
\value{
  A list of class \code{quilar_fit}: \code{converged} (\code{FALSE} when a
  bound was reached, the iteration limit or a flat objective stopped it, with
  a warning that says which), \code{estimates} (\code{parameter},
  \code{estimate}, \code{std_error}, \code{ci_low}, \code{ci_high}: 95 \%,
  linearised from the Jacobian at the optimum, as \code{interval} says),
  \code{correlation} (a matrix), \code{statistics} (per observed column and
  overall: \code{n}, \code{rmse}, \code{mae}, \code{bias}, \code{nse},
  \code{willmott_d}, \code{kge}, \code{r2}, \code{ratio_pred_obs},
  \code{ratio_pred_obs_last}, \code{grid_error}), \code{observations} (with
  the simulated values and residuals), \code{parameters} (the fitted file),
  \code{summary} (what the command printed), \code{report} and
  \code{warnings} (nearly collinear parameters, among others).
}
\section{Conditions}{
  Observations that cannot be used (named with their line), keys or bounds
  that cannot be used, fewer observations than free parameters: an error of
  class \code{quilar_input_error}. A base file that fails:
  \code{quilar_run_failure}. The command missing:
  \code{quilar_command_missing}.
}
\seealso{\code{\link{quilar_sensitivity}}}
\examples{
if (nzchar(Sys.which("quilar-fit"))) {
  truth <- quilar_run(quilar_set(quilar_read(quilar_example()), "IMAX", 4.2e-7))$table
  observed <- data.frame(time_s = truth$TIME[-1], TOTRT = truth$TOTRT[-1] * 1.01)
  fit <- quilar_fit(quilar_example(), observed, free = "IMAX", grid_error = FALSE)
  fit$estimates
}
}
