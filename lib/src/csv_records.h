// The records of a CSV text, one at a time, as the station table reads them (stations.h says
// which CSV that is): fields split at commas, quoted fields unquoted, blank lines skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvo {

struct CsvCursor {
    std::string_view text;
    std::size_t at = 0;
    std::int64_t line = 1;  // the line `at` stands on
};

struct CsvRecord {
    std::int64_t line = 0;
    std::vector<std::string> fields;  // without the blanks around them; unquoted
};

// A fault of the text: its line, the field it lies in (counted from 0; none for a fault of
// the line as a whole) and the reason.
struct CsvFault {
    std::int64_t line = 0;
    std::optional<std::size_t> field;
    std::string reason;
};

enum class CsvRead { record, end, fault };

// The next record that is not a blank line, and the cursor past its line end.
CsvRead read_csv_record(CsvCursor& cursor, CsvRecord& record, CsvFault& fault);

}  // namespace kvo
