#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace BrevantCore {

// The exact texts of the elements of one array member of a JSON document's top-level object,
// as they stand in the document (spacing, key order and escapes included), so that an entry
// Quorel does not use can be written back byte for byte. The document must be one the JSON
// reader accepted; for anything else, or when the member is missing or no array, the list is
// empty. With the key given twice, the last one counts, as it does for the reader.
class JsonArrayTexts {
public:
    static std::vector<std::string> of(std::string_view document, std::string_view key);
};

} // namespace BrevantCore
