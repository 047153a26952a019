// shownRows: an emulated screen's rows up to the last that holds anything.
#pragma once

#include <zopl/zopl.h>

#include <string>
#include <vector>

using Rows = std::vector<std::string>;

// The screen's rows up to the last one that holds anything.
inline Rows shownRows(const zopl::Context& context) {
  Rows rows = context.screenRows();
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}
