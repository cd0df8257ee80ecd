\name{quilar_write}
\alias{quilar_write}
\title{Write a Parameter File}
\description{
  Writes the parameter file's bytes to a file as a whole, as every writer of
  QUILAR does: an existing file is either replaced by the complete new one or,
  on any failure, left as it was.
}
\usage{
quilar_write(p, path)
}
\arguments{
  \item{p}{a parameter file from \code{\link{quilar_read}}.}
  \item{path}{where to write it, one character string.}
}
\details{
  The bytes go into a temporary file in the target's folder, are flushed to
  disk and renamed over the target. A replaced file keeps its permissions; a
  symbolic link stays and the file it leads to is replaced; a device or a
  FIFO is written into. A failure (a full disk, a folder that cannot be
  written) is an error naming the file and the reason, and leaves no
  temporary file behind.
}
\value{\code{path}, invisibly.}
\seealso{\code{\link{quilar_set}}}
\examples{
p <- quilar_set(quilar_read(quilar_example()), "INC", 20)
path <- file.path(tempdir(), "Quifile.dat")
quilar_write(p, path)
quilar_get(quilar_read(path), "INC")
}
