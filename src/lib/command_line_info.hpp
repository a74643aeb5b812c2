#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tormelbrook {

// What the program prints and ends with instead of opening its window: the usage for "--help"
// (or "-h"), the version for "--version", wherever they stand among the arguments after the
// program path; "--help" wins when both are given. Nothing for every other command line.
// `version` is the program's own, as it was built.
std::optional<std::string> command_line_answer(const std::vector<std::string>& arguments, std::string_view version);

}  // namespace tormelbrook
