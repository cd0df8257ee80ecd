\name{quilar_example}
\alias{quilar_example}
\title{The Example Parameter File}
\description{
  The path of the parameter file that ships with the package: potassium taken
  up by a root of radius 0.02 cm and length 1 cm from 10 cm3 of soil in ten
  layers, over one day, every per-layer block recorded.
}
\usage{
quilar_example()
}
\value{The path of the installed file \file{examples/potassium/Quifile.dat}.}
\seealso{\code{\link{quilar_read}}}
\examples{
cat(readLines(quilar_example()), sep = "\n")
}
