\name{quilar-package}
\alias{quilar-package}
\alias{quilar}
\docType{package}
\title{Runs of QUILAR, Nutrient Uptake by a Single Root, as Function Calls}
\description{
  QUILAR simulates the uptake of a nutrient by a single root from the soil
  around it: a piece of root in the axis of a cylinder of soil cut into
  concentric layers, radial diffusion and mass flow between the layers,
  sorption to the soil, saturating uptake at the root surface, in explicit
  time steps. The package is the program's own library compiled into R: a
  parameter file is read and changed by the program's rules, a run is a
  function call, and its console and result table come back as R objects.
}
\details{
  \itemize{
    \item \code{\link{quilar_read}} reads a parameter file (or takes its text),
      \code{\link{quilar_example}} gives the shipped example.
    \item \code{\link{quilar_get}} and \code{\link{quilar_values}} give the
      values a run reads, \code{\link{quilar_set}} sets one exactly (or the
      nearest value its columns hold), \code{\link{quilar_write}} writes the
      file to disk.
    \item \code{\link{quilar_run}} runs it; its \code{summary} tells how the
      run went.
    \item \code{\link{quilar_write_result_file}} writes the run's result file
      byte for byte as the program does, \code{\link{quilar_result_file_bytes}}
      gives its bytes.
  }
  Wrong arguments are errors of class \code{quilar_argument_error}, values
  that cannot be set errors of class \code{quilar_setting_error}, and a run
  that does not end normally an error of class \code{quilar_error} (see
  \code{\link{quilar_run}}).

  Paths are character strings. An R string cannot hold a NUL byte (R refuses
  to make one: \dQuote{embedded nul in string}), so a path reaches the
  library whole; a path given in any other form, bytes included, is refused.
}
\examples{
p <- quilar_read(quilar_example())
run <- quilar_run(quilar_set(p, "IMAX", 6e-7))
summary(run)
}
\keyword{package}
