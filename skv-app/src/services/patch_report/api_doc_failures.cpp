/*
 * Appends a "file: error" line for each failed documentation file, keeping the existing lines.
 */
#include "skv/app/patch_report/api_doc_failures.h"

namespace skv {

void api_doc_failure_lines(std::vector<std::pair<std::string, std::string>> failures, std::vector<std::string>& lines) {
    for (auto& [file, error] : failures) lines.push_back(std::move(file) + ": " + std::move(error));
}

}  // namespace skv
