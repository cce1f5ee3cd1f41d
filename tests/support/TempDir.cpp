/*
 * Makes a uniquely named folder and removes it with its contents when the object goes. File system
 * errors during removal are put into an error_code and dropped, as a destructor must not throw.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace BrevantTest {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quorel-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in pattern itself, so path_ is set only
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Tests may leave read-only folders behind; make them writable so they can go.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Done before the increment, which is the step that enters a subfolder and needs its
        // permissions.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path_, ignored);
}

} // namespace BrevantTest
