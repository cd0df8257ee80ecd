\name{quilar_write_result_file}
\alias{quilar_write_result_file}
\alias{quilar_result_file_bytes}
\title{The Result File of a Run}
\description{
  Writes a run's result file byte for byte as the program writes it, or gives
  its bytes.
}
\usage{
quilar_write_result_file(run, path = run$result_name)

quilar_result_file_bytes(run)
}
\arguments{
  \item{run}{a run from \code{\link{quilar_run}} in this session.}
  \item{path}{where to write it, one character string; by default the name
    the run gives it (\code{FILE}), in the working directory.}
}
\details{
  An existing file is replaced only once the new one is complete and on disk,
  as the program replaces it; on any failure it is left as it was.
}
\value{
  \code{quilar_write_result_file}: \code{path}, invisibly.
  \code{quilar_result_file_bytes}: the file's bytes, a raw vector.
}
\seealso{\code{\link{quilar_run}}}
\examples{
run <- quilar_run(quilar_example())
path <- file.path(tempdir(), run$result_name)
quilar_write_result_file(run, path)
identical(readBin(path, "raw", file.info(path)$size), quilar_result_file_bytes(run))
}
