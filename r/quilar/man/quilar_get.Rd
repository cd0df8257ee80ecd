\name{quilar_get}
\alias{quilar_get}
\alias{quilar_values}
\title{The Values a Run Reads}
\description{
  A parameter's value as the run reads it from the file: the first record
  that begins with the key, in the key's fixed columns; or every parameter's
  value at once.
}
\usage{
quilar_get(p, key)

quilar_values(p)
}
\arguments{
  \item{p}{a parameter file from \code{\link{quilar_read}}.}
  \item{key}{a parameter key as the program spells it, one string
    (\code{"Kd"}, not \code{"KD"}).}
}
\details{
  Keys are compared character by character with the start of each record, so
  \code{B} is found in a \code{BD} record above its own. A parameter without
  a record has its start value (0, or blanks for \code{FILE}). \code{B} and
  \code{DE} are the values of their records; whether the run reads them or
  derives them depends on \code{SWE} and \code{SWF}.
}
\value{
  \code{quilar_get}: the value, a number (\code{double} for a real,
  \code{integer} for an integer) or a string for \code{FILE}. A value that
  cannot be read is an error, as it stops the run.

  \code{quilar_values}: a named list of every parameter's value in the order
  of the run's lookups, \code{NULL} for a value that cannot be read.
}
\seealso{\code{\link{quilar_set}}}
\examples{
p <- quilar_read(quilar_example())
quilar_get(p, "IMAX")
str(quilar_values(p)[c("FILE", "INC", "Kd")])
}
