/*
 * Turns a Status into a fixed English sentence that can be shown as it stands.
 */
#include <kvo/status.h>

namespace kvo {

// The answer points to a string literal, so it stays valid for the whole run and the caller must
// not free it. It is never null, whatever value comes in.
const char* status_text(Status status) {
    switch (status) {
        case Status::ok: return "The file is a valid event file.";
        case Status::too_short: return "The file ends inside its prefix or header.";
        case Status::wrong_marker: return "The file does not begin with the marker byte 0xFD.";
        case Status::unknown_version: return "The header version is neither 2 nor 3.";
        case Status::start_year_out_of_range: return "The start year is outside 1960 to 2010.";
        case Status::start_month_out_of_range: return "The start month is outside 1 to 12.";
        case Status::start_day_out_of_range: return "The start day is outside 1 to 31.";
        case Status::start_hour_out_of_range: return "The start hour is above 24.";
        case Status::start_minute_out_of_range: return "The start minute is above 60.";
        case Status::start_second_out_of_range: return "The start second is above 60.";
        case Status::end_hour_out_of_range: return "The end hour is above 24.";
        case Status::end_minute_out_of_range: return "The end minute is above 60.";
        case Status::end_second_out_of_range: return "The end second is above 60.";
        case Status::sample_count_out_of_range:
            return "The sample count is outside 100 to 250000.";
        case Status::read_error: return "The prefix or header could not be read.";
    }
    // The switch has no default, so a compiler that checks enum switches can point out a status
    // added without a text. A value with no case, such as a number cast to Status, ends here.
    return "Unknown status.";
}

}  // namespace kvo
