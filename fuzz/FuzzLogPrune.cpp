// Retention reads a log file of any content, parses the bracketed time stamps and rewrites
// the file; undated and empty lines must survive.
#include "BrevantCore/Logging/LogManager.h"
#include "BrevantCore/Logging/PosixTimeZone.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorel-fuzz-XXXXXX").string();
        return std::filesystem::path(mkdtemp(pattern.data()));
    }();
    static BrevantCore::LogManager log(folder / "service.log",
                                       std::make_shared<BrevantCore::PosixTimeZone>("UTC"));
    const std::string text(reinterpret_cast<const char*>(data), size);
    log.parseBracketTimestamp(text);
    {
        std::ofstream(folder / "service.log", std::ios::binary | std::ios::trunc) << text;
    }
    try {
        log.prune(1, std::chrono::system_clock::from_time_t(1740809109));
    } catch (const std::exception&) {
        return 0;
    }
    std::ifstream in(folder / "service.log", std::ios::binary);
    std::ostringstream after;
    after << in.rdbuf();
    // Retention only ever drops whole lines.
    if (after.str().size() > text.size()) {
        __builtin_trap();
    }
    return 0;
}
