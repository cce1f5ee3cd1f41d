/*
 * Moves whole files between disk and strings in binary mode, byte for byte.
 */
#include "support/FileText.h"

#include <fstream>
#include <sstream>

namespace BrevantTest {

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    // A file that cannot be opened yields an empty string.
    buffer << in.rdbuf();
    return buffer.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace BrevantTest
