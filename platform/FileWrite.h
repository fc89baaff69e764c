#pragma once
// Writing a whole buffer to a file descriptor.

#include <string_view>

namespace vm {

// Writes all of Data, going on after interrupted and partial writes; false
// on any other failure (Data may then be written in part).
bool WriteAll(int Fd, std::string_view Data);

} // namespace vm
