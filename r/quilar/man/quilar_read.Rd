\name{quilar_read}
\alias{quilar_read}
\alias{print.quilar_parameters}
\title{Read a Parameter File}
\description{
  Reads a parameter file (the program's \file{Quifile.dat}) from a path, or
  takes its text, as an object of class \code{quilar_parameters}: the file's
  bytes, unchanged, and its name.
}
\usage{
quilar_read(path, text = NULL)

\method{print}{quilar_parameters}(x, ...)
}
\arguments{
  \item{path}{the path of a parameter file, one character string (\code{~}
    is expanded). The file must be a regular file.}
  \item{text}{instead of a path: the file's lines as a character vector
    (joined with line feeds) or its bytes as a raw vector.}
  \item{x}{a \code{quilar_parameters} object.}
  \item{...}{ignored.}
}
\details{
  The bytes are kept as they are: the run reads them by the program's rules
  (fixed columns, the first record that begins with a key). Bytes given as a
  raw vector may hold any byte, NUL included; a path is a character string,
  which in R cannot hold a NUL byte, so none is cut short.
}
\value{
  A list of class \code{quilar_parameters} with \code{bytes} (a raw vector)
  and \code{name} (the path, or \code{"Quifile.dat"} for a text).
}
\seealso{\code{\link{quilar_get}}, \code{\link{quilar_set}},
  \code{\link{quilar_write}}, \code{\link{quilar_run}}}
\examples{
p <- quilar_read(quilar_example())
p
q <- quilar_read(text = c("FILE     small.r", "INC      5"))
quilar_get(q, "INC")
}
