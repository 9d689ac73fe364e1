/*
 * Splits CSV text into records, one per call, by moving a cursor that the caller keeps between
 * calls. Each call skips blank lines, then takes fields one after another, quoted or unquoted by
 * their first character, until a line end or the end of the text. The two field readers stop on
 * the separator without consuming it, so the record loop alone decides whether another field
 * follows. A fault leaves the cursor where reading stopped, not at the next record, so a caller
 * cannot simply carry on after one.
 */
#include "csv_records.h"

namespace kvo {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

void skip_blanks(CsvCursor& cursor) {
    while (cursor.at < cursor.text.size() && is_blank(cursor.text[cursor.at])) ++cursor.at;
}

bool fail(CsvFault& fault, const CsvCursor& cursor, std::optional<std::size_t> field,
          const char* reason) {
    fault = CsvFault{cursor.line, field, reason};
    return false;
}

constexpr const char* lone_carriage_return =
    "a carriage return that no line feed follows (lines end in LF or CR LF)";
constexpr const char* nul_byte = "a NUL byte, which no text holds";

// Past the line end at the cursor (LF or CR LF); false at a lone CR.
bool take_line_end(CsvCursor& cursor) {
    // The cursor must stand on a CR or LF: the character is read without a test for the text's
    // end.
    const std::string_view text = cursor.text;
    if (text[cursor.at] == '\r') {
        // Tested before anything moves, so a lone CR is reported with the line number it stands
        // on.
        if (cursor.at + 1 == text.size() || text[cursor.at + 1] != '\n') return false;
        ++cursor.at;
    }
    ++cursor.at;
    ++cursor.line;
    return true;
}

// "..." with "" for a quote, and the blanks after it; the cursor on its opening quote.
bool take_quoted(CsvCursor& cursor, std::size_t index, std::string& field, CsvFault& fault) {
    const std::string_view text = cursor.text;
    ++cursor.at;
    for (;;) {
        if (cursor.at == text.size() || text[cursor.at] == '\n' || text[cursor.at] == '\r') {
            return fail(fault, cursor, index,
                        "a quoted field without its closing quote on its line");
        }
        const char c = text[cursor.at];
        if (c == '\0') return fail(fault, cursor, index, nul_byte);
        if (c == '"') {
            // A doubled quote is tried first: "a""b" gives a"b, and only a quote without a second
            // one behind it closes the field.
            if (cursor.at + 1 < text.size() && text[cursor.at + 1] == '"') {
                field += '"';
                cursor.at += 2;
                continue;
            }
            ++cursor.at;
            break;
        }
        field += c;
        ++cursor.at;
    }
    // Blanks inside the quotes stay in the field; only those after the closing quote are passed
    // over.
    skip_blanks(cursor);
    if (cursor.at < text.size() && text[cursor.at] != ',' && text[cursor.at] != '\n' &&
        text[cursor.at] != '\r') {
        return fail(fault, cursor, index,
                    "text after the closing quote of a quoted field (a quote within one is "
                    "written \"\")");
    }
    return true;
}

bool take_unquoted(CsvCursor& cursor, std::size_t index, std::string& field, CsvFault& fault) {
    const std::string_view text = cursor.text;
    for (; cursor.at < text.size(); ++cursor.at) {
        const char c = text[cursor.at];
        // A CR stops the field even without an LF after it; take_line_end then refuses it for the
        // caller.
        if (c == ',' || c == '\n' || c == '\r') break;
        if (c == '"') {
            return fail(fault, cursor, index,
                        "a quote within a field that does not begin with one (quote the whole "
                        "field and write the quote \"\")");
        }
        if (c == '\0') return fail(fault, cursor, index, nul_byte);
        field += c;
    }
    while (!field.empty() && is_blank(field.back())) field.pop_back();
    return true;
}

}  // namespace

CsvRead read_csv_record(CsvCursor& cursor, CsvRecord& record, CsvFault& fault) {
    const std::string_view text = cursor.text;
    // Blank lines, up to the first that is not.
    for (;;) {
        skip_blanks(cursor);
        if (cursor.at == text.size()) return CsvRead::end;
        const char c = text[cursor.at];
        if (c != '\n' && c != '\r') break;
        if (!take_line_end(cursor)) {
            fail(fault, cursor, std::nullopt, lone_carriage_return);
            return CsvRead::fault;
        }
    }
    record.line = cursor.line;
    record.fields.clear();
    for (;;) {
        skip_blanks(cursor);
        const std::size_t index = record.fields.size();
        std::string field;
        const bool taken = cursor.at < text.size() && text[cursor.at] == '"'
                               ? take_quoted(cursor, index, field, fault)
                               : take_unquoted(cursor, index, field, fault);
        if (!taken) return CsvRead::fault;
        record.fields.push_back(std::move(field));
        if (cursor.at == text.size()) return CsvRead::record;
        if (text[cursor.at] == ',') {
            // Going round again after a comma makes a trailing one count: "a," gives two fields,
            // the second empty.
            ++cursor.at;
            continue;
        }
        if (!take_line_end(cursor)) {
            fail(fault, cursor, std::nullopt, lone_carriage_return);
            return CsvRead::fault;
        }
        return CsvRead::record;
    }
}

}  // namespace kvo
