#pragma once

#include <filesystem>
#include <string>

namespace BrevantTest {

// Whole-file reads and writes for tests that look at what Quorel left on disk.
std::string readFile(const std::filesystem::path& path);
// Creates missing parent folders first.
void writeFile(const std::filesystem::path& path, const std::string& bytes);

} // namespace BrevantTest
