#pragma once
// Lines for the API documentation files that could not be read.

#include <string>
#include <utility>
#include <vector>

namespace skv {

// Appends "<file>: <error>" for each (file, error) pair, in order.
void api_doc_failure_lines(std::vector<std::pair<std::string, std::string>> failures, std::vector<std::string>& lines);

}  // namespace skv
