// Why an event file was accepted or refused.
#pragma once

namespace kvo {

// The answer of opening an event file: ok, or the first check that failed, in the order the
// checks run.
enum class Status {
    ok = 0,
    too_short,                  // the file ends inside its prefix or header
    wrong_marker,               // first byte is not 0xFD
    unknown_version,            // header version neither 2 nor 3
    start_year_out_of_range,    // 1960..2010
    start_month_out_of_range,   // 1..12
    start_day_out_of_range,     // 1..31
    start_hour_out_of_range,    // <= 24
    start_minute_out_of_range,  // <= 60
    start_second_out_of_range,  // <= 60
    end_hour_out_of_range,      // <= 24
    end_minute_out_of_range,    // <= 60
    end_second_out_of_range,    // <= 60
    sample_count_out_of_range,  // 100..250000
    read_error,                 // the prefix or header could not be read (an I/O error)
};

// One short English sentence for each status, never null (a value outside the enumeration
// has a text too).
const char* status_text(Status status);

}  // namespace kvo
