\name{quilar_sensitivity}
\alias{quilar_sensitivity}
\alias{quilar_command_missing}
\alias{quilar_input_error}
\title{Which Parameters Matter: One at a Time, Morris and Sobol}
\description{
  A sensitivity study of a parameter file's outputs: each parameter alone at
  the ends of its range, Morris screening or Sobol indices, at several times
  of the run, with the grid's estimated error of every output beside each
  index.
}
\usage{
quilar_sensitivity(p, vary, method = c("sobol", "morris", "oat"), samples = NULL,
                   outputs = NULL, at = NULL, out = tempfile("quilar-sensitivity-"),
                   jobs = NULL, seed = 0L, grid_error = TRUE)
}
\arguments{
  \item{p}{a parameter file from \code{\link{quilar_read}}, or the path of one.}
  \item{vary}{the ranges, named by parameter keys: \code{"LOW:HIGH"} in the
    key's unit, relative to the file's value (\code{"-50\%:+100\%"}), or
    \code{c(LOW, HIGH)}; for example \code{list(IMAX = "-50\%:+100\%", KM = c(0.005, 0.05))}.}
  \item{method}{\code{"sobol"}: first-order and total indices (\code{S1},
    \code{ST}) from Saltelli's sampling on a scrambled Sobol sequence;
    \code{"morris"}: \code{mu}, \code{mu_star} and \code{sigma} of the
    elementary effects; \code{"oat"}: \code{low_change} and
    \code{high_change} (the relative change of the output at LOW and at HIGH)
    and the \code{elasticity} at the file's value.}
  \item{samples}{Sobol's base samples (default 1024: (k + 2) x 1024 runs for k
    parameters) or Morris's trajectories (default 20).}
  \item{outputs}{result columns named as \command{quilar-table} names them
    (default \code{"TOTRT"}).}
  \item{at}{times: seconds, or texts such as \code{"24h"}, \code{"1d"};
    \code{"all"} for every print time; default the last print time and a few
    along the run.}
  \item{out}{the folder that gets the study's files.}
  \item{jobs}{runs at a time (default every core).}
  \item{seed}{of the design and of the bootstrap intervals.}
  \item{grid_error}{run the accuracy study at the file's values and flag an
    effect below the grid's error of its output.}
}
\details{
  R cannot import the Python module in which the study is written, so this
  function runs the command \command{quilar-sensitivity} (installed with
  QUILAR, found on \code{PATH} or through the environment variable
  \code{QUILAR_SENSITIVITY}) and reads the CSV files it writes into
  \code{out}: \file{indices.csv} and \file{samples.csv}; \file{report.html}
  is its page with the charts. Every sampled value is written as the nearest
  value its field holds; the samples hold the values as run.
}
\value{
  A data frame of \file{indices.csv}: \code{method}, \code{parameter},
  \code{output}, \code{time_s}, \code{statistic}, \code{value},
  \code{ci_low}, \code{ci_high}, \code{grid_error} (the grid's estimated
  relative error of the output at that time), \code{effect} and \code{note}
  (\code{"inconclusive: below the grid's error of 16 \%"} where the effect is
  smaller). Its attributes: \code{samples} (every run), \code{report} (the
  page's path), \code{warnings} and \code{failed} (runs failed: then a
  warning, and Sobol indices are not computed).
}
\section{Conditions}{
  A key that is no real parameter or is not read under the file's switches,
  a range with LOW not below HIGH or that the field cannot write, an output
  that is no result column: an error of class \code{quilar_input_error} with
  the command's message. A base file that fails: \code{quilar_run_failure}.
  The command missing: \code{quilar_command_missing}. A wrong argument:
  \code{quilar_argument_error}.
}
\seealso{\code{\link{quilar_fit}}, \code{\link{quilar_sweep}}}
\examples{
if (nzchar(Sys.which("quilar-sensitivity"))) {
  indices <- quilar_sensitivity(quilar_example(), list(IMAX = "-50\%:+100\%",
                                                       KM = "-50\%:+100\%"),
                                method = "oat")
  indices[indices$time_s == max(indices$time_s), c("parameter", "statistic", "value", "note")]
}
}
