#include "sample_data/sample_data.h"

#include "database/sql.h"

void SampleData::seed(Sql&) {}
