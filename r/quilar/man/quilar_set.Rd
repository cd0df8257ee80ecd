\name{quilar_set}
\alias{quilar_set}
\alias{quilar_setting_error}
\alias{quilar_nearest}
\title{Set a Parameter's Value}
\description{
  The parameter file with one value set: written into exactly the record that
  the program reads for the key, in a text that the program reads back as
  exactly that value, every other byte as it was.
}
\usage{
quilar_set(p, key, value, nearest = FALSE)
}
\arguments{
  \item{p}{a parameter file from \code{\link{quilar_read}}.}
  \item{key}{a parameter key as the program spells it, one string.}
  \item{value}{one value: a number for a real, a whole number for an integer,
    a string for \code{FILE}; or, for a number, a string as a user writes it
    (\code{"3e-7"}, read as the double nearest to it).}
  \item{nearest}{\code{TRUE} to write the nearest value that the key's
    columns can hold when they cannot hold \code{value} exactly.}
}
\details{
  A real has seven columns, an integer nine and \code{FILE} twelve. A value
  the columns cannot hold exactly is refused, with the nearest values that fit
  below and above it. With \code{nearest = TRUE} the nearer of the two is
  written instead (the one below when both are as near), and a message of
  class \code{quilar_nearest} reports it, with \code{key}, \code{value},
  \code{written} and the field's \code{text}; \code{suppressMessages} silences
  it. A key without a record gets one at the end of the file.
}
\value{
  The parameter file (class \code{quilar_parameters}) with the new bytes.
  Refused values (NA, a value of the wrong kind or length, a value the
  columns cannot hold, a record that belongs to another key) are errors of
  class \code{quilar_setting_error} with the \code{key}, the \code{value}, and
  for a number the nearest values that fit, \code{below} and \code{above}
  (with their texts \code{below_text} and \code{above_text}; \code{NA} where
  there is none).
}
\seealso{\code{\link{quilar_get}}, \code{\link{quilar_write}}}
\examples{
p <- quilar_read(quilar_example())
p <- quilar_set(p, "IMAX", 6e-7)
quilar_get(p, "IMAX")
tryCatch(quilar_set(p, "IMAX", 1.23456e-7),
         quilar_setting_error = function(e) c(e$below, e$above))
p <- quilar_set(p, "IMAX", 1.23456e-7, nearest = TRUE)
quilar_get(p, "IMAX")
}
