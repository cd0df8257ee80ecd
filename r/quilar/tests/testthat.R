library(testthat)
library(quilar)

test_check("quilar")
