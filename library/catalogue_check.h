#pragma once
// The catalogue's own soundness: SQLite's integrity check (or its quick check) and records
// stored twice under one hash, read past the indexes.
#include <QString>

#include <vector>

#include "library/library.h"
#include "library/sql_connection.h"

namespace kov::library {

// Problems go to *problems (a database too damaged to be checked is one); false only when the
// check could not run at all.
bool CheckCatalogueOf(SqlConnection& c, bool quick, std::vector<CatalogueProblem>* problems,
                      QString* error);

}  // namespace kov::library
