test_that("every exported function has a help page", {
  pages <- tools::Rd_db("quilar")
  aliases <- unlist(lapply(pages, function(page) {
    tags <- vapply(page, function(part) attr(part, "Rd_tag"), "")
    vapply(page[tags == "\\alias"], function(alias) as.character(alias[[1]]), "")
  }))
  expect_setequal(setdiff(getNamespaceExports("quilar"), aliases), character(0))
  for (topic in c("quilar_run", "quilar_set", "quilar_write", "quilar")) {
    expect_length(help(topic, package = "quilar", help_type = "text"), 1)
  }
})
