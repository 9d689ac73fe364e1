/*
 * Parses the row file line by line into EndToEndRow records that a parameterized test can run one
 * by one. A "row" line opens a record, each indented line after it goes through add_key, and the
 * next "row" line or the end of the file closes it, checked and multiplied by its modes. File
 * contents and expected texts are built while parsing, from event images, golden files and quoted
 * words. The order of lines matters in one place: "@file:" looks only at files the row has already
 * listed. Mistakes in the row file end in an exception, so no half-read row list is returned.
 */
#include "end_to_end_rows.h"

#include <fstream>
#include <ostream>
#include <stdexcept>

#include "event_set.h"
#include "support/scratch_dir.h"
#include "test_files.h"

namespace kvo::testing {
namespace {

// Never returns, which lets value-returning functions such as named_file end in a call to it
// without a return statement.
[[noreturn]] void malformed(int line, const std::string& what) {
    throw std::runtime_error("end_to_end_rows.txt line " + std::to_string(line) + ": " + what);
}

// A word of a line, and where in it its first quoted part began (npos: none).
struct Word {
    std::string text;
    // Counted in the unquoted text, not in the raw line: a="x y" gives the text a=x y and quote_at
    // 2. Callers use it to tell literal text from a name with a special meaning.
    std::size_t quote_at = std::string::npos;
};

// The words of a line: split at blanks; "..." quotes (with \n, \r, \t, \\ and \" in it) and may
// stand inside a word; a backslash outside quotes is itself.
std::vector<Word> words_of(const std::string& text, int line) {
    std::vector<Word> words;
    Word word;
    bool in_word = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t') {
            // A run of blanks adds no empty words, because only a started word is pushed. An
            // explicit "" does give an empty word, since its opening quote sets in_word.
            if (in_word) words.push_back(word);
            word = Word{};
            in_word = false;
            continue;
        }
        in_word = true;
        if (c != '"') {
            word.text += c;
            continue;
        }
        // Later quotes in the same word leave the first position standing, so 0 means that the
        // word began with a quote.
        if (word.quote_at == std::string::npos) word.quote_at = word.text.size();
        // Starts past the opening quote and leaves i on the closing one, which the outer loop then
        // steps over. Text directly after it still joins the same word.
        for (++i;; ++i) {
            if (i >= text.size()) malformed(line, "a quote is not closed");
            if (text[i] == '"') break;
            if (text[i] != '\\') {
                word.text += text[i];
                continue;
            }
            if (++i >= text.size()) malformed(line, "a backslash ends the line");
            switch (text[i]) {
                case 'n': word.text += '\n'; break;
                case 'r': word.text += '\r'; break;
                case 't': word.text += '\t'; break;
                case '\\': word.text += '\\'; break;
                case '"': word.text += '"'; break;
                default: malformed(line, std::string("unknown escape \\") + text[i]);
            }
        }
    }
    // The last word has no blank after it to push it.
    if (in_word) words.push_back(word);
    return words;
}

// The two overloads let named events and quoted texts end up as the same Bytes type.
Bytes bytes_of(const eventgen::EventImage& image) { return eventgen::file_bytes(image); }
Bytes bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// The whole word must be a number. A value too large for long makes stol throw and is reported in
// the same way as text that is no number.
long number_of(const std::string& text, int line) {
    std::size_t used = 0;
    long value = 0;
    try {
        value = std::stol(text, &used);
    } catch (const std::exception&) {
        malformed(line, "\"" + text + "\" is no number");
    }
    // stol stops quietly at the first character it cannot use: "12x" gives 12 with used at 2,
    // short of the size 3.
    if (used != text.size()) malformed(line, "\"" + text + "\" is no number");
    return value;
}

// "NAME(A,B)": the two numbers, or false when the word is not of that form.
bool two_numbers(const std::string& word, const std::string& name, long& first, long& second,
                 int line) {
    // The prefix test comes first, so back() is never called on an empty word. For
    // "@samples(3,5)", 13 characters with a name of 8, the inside starts at 9 and is 13 - 8 - 2 =
    // 3 long: "3,5".
    if (word.rfind(name + "(", 0) != 0 || word.back() != ')') return false;
    const std::string inside = word.substr(name.size() + 1, word.size() - name.size() - 2);
    const std::size_t comma = inside.find(',');
    if (comma == std::string::npos) malformed(line, word + ": two numbers, with a comma");
    first = number_of(inside.substr(0, comma), line);
    second = number_of(inside.substr(comma + 1), line);
    return true;
}

eventgen::EventImage with_bad_year() {
    eventgen::EventImage image = full_v3_event();
    eventgen::put(image, header_field::start_year, 2011);
    return image;
}

// Changes the data alone; the header stays as full_v3_event made it, so the two can disagree about
// the length.
eventgen::EventImage with_data_bytes(std::size_t size) {
    eventgen::EventImage image = full_v3_event();
    image.data.resize(size);
    return image;
}

// An event larger than the bytes compared to tell a file like the input (prefix, header and
// the first data block).
eventgen::EventImage big_event() {
    eventgen::EventImage image = eventgen::valid_event(3, 20000);
    eventgen::set_samples(image, eventgen::ramp(20000, -10000));
    return image;
}

// Builds the content anew on each call, so a caller may cut or alter the bytes it gets without
// touching another row's file.
Bytes named_file(const std::string& name, int line) {
    if (name == "full_v3") return bytes_of(full_v3_event());
    if (name == "plain_v2") return bytes_of(plain_v2_event());
    if (name == "bad_year") return bytes_of(with_bad_year());
    if (name == "short_data") return bytes_of(with_data_bytes(40 * 2 + 1));  // 40 and an odd byte
    if (name == "no_data") return bytes_of(with_data_bytes(0));
    if (name == "big") return bytes_of(big_event());
    // Shorthand for "example(4000,1)", which the two-number form below would build identically.
    if (name == "example") return bytes_of(eventgen::example_event(4000, 1));
    long samples = 0;
    long seed = 0;
    if (two_numbers(name, "example", samples, seed, line)) {
        return bytes_of(eventgen::example_event(static_cast<std::int32_t>(samples),
                                                static_cast<std::uint32_t>(seed)));
    }
    if (name.rfind("set:", 0) == 0) {
        // Built on the first "set:" name and kept for later ones. A name that matches no entry
        // falls through to the error at the end.
        static const std::vector<eventgen::NamedEvent> set = eventgen::comparison_set();
        for (const eventgen::NamedEvent& event : set) {
            if (name.substr(4) == event.name) return bytes_of(event.image);
        }
    }
    malformed(line, "no file named " + name);
}

// A file's content: "text" (already unquoted, so given as is), a named file, NAME:N its first N
// bytes, NAME^N with byte N flipped (from the end when negative).
Bytes file_content(const std::string& content, bool quoted, int line) {
    // Must come before the search for marks: a quoted text may itself hold ':' or '^', which are
    // then plain characters.
    if (quoted) return bytes_of(content);
    // The search starts after a closing parenthesis: in "example(40,2):64" it begins at 13 and
    // finds the colon there. Without a parenthesis rfind gives npos, and npos + 1 wraps to 0, the
    // start of the text.
    const std::size_t cut = content.find(':', content.rfind(')') + 1);
    const std::size_t flip = content.find('^');
    // The colon in "set:NAME" belongs to the name, so these files cannot be cut, though
    // "set:NAME^N" still works. Cutting and flipping do not combine either: in "big:100^5" the
    // part after the colon is no number.
    if (content.rfind("set:", 0) != 0 && cut != std::string::npos) {
        Bytes bytes = named_file(content.substr(0, cut), line);
        const long size = number_of(content.substr(cut + 1), line);
        // A size equal to the file's is allowed and 0 gives an empty file. A larger one is refused
        // because resize would pad the file with zeros.
        if (size < 0 || static_cast<std::size_t>(size) > bytes.size()) malformed(line, content);
        bytes.resize(static_cast<std::size_t>(size));
        return bytes;
    }
    if (flip != std::string::npos) {
        Bytes bytes = named_file(content.substr(0, flip), line);
        const long at = number_of(content.substr(flip + 1), line);
        // For 100 bytes, -1 becomes 99, the last byte, and -100 becomes 0. -101 becomes -1 and is
        // refused below.
        const long index = at < 0 ? static_cast<long>(bytes.size()) + at : at;
        if (index < 0 || static_cast<std::size_t>(index) >= bytes.size()) malformed(line, content);
        // Toggles the lowest bit only, so the byte is certain to differ from the original by
        // exactly one.
        bytes[static_cast<std::size_t>(index)] ^= 1;
        return bytes;
    }
    return named_file(content, line);
}

std::string golden(const std::string& golden_dir, const std::string& name, int line) {
    // Binary mode keeps the line ends as stored; the test turns them into the target's own when it
    // compares.
    std::ifstream file(golden_dir + "/" + name, std::ios::binary);
    if (!file) malformed(line, "no golden file " + name);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The text of the pieces from `first` on: each a quoted text or a named one.
Expected text_of(const std::vector<Word>& words, std::size_t first, const EndToEndRow& row,
                 const std::string& golden_dir, int line) {
    Expected expected;
    for (std::size_t i = first; i < words.size(); ++i) {
        const std::string& piece = words[i].text;
        long count = 0;
        long from = 0;
        std::string text;
        // Tested before the names, so "@usage" in quotes is those six characters and not the usage
        // text. A quote further inside, as in @golden:"a b", still leaves the word a named piece.
        if (words[i].quote_at == 0) {
            text += piece;
        } else if (piece == "@report_v3") {
            text += full_v3_report;
        } else if (piece == "@report_v2") {
            text += plain_v2_report;
        } else if (piece == "@samples_v3") {
            text += counting_samples_text();
        } else if (two_numbers(piece, "@samples", count, from, line)) {
            text += sample_lines(eventgen::ramp(static_cast<std::int32_t>(count),
                                                static_cast<std::int32_t>(from)));
        } else if (piece == "@usage") {
            text += usage_text;
        } else if (piece.rfind("@golden:", 0) == 0) {
            text += golden(golden_dir, piece.substr(8), line);
        } else if (piece.rfind("@golden_samples:", 0) == 0) {
            const std::string whole = golden(golden_dir, piece.substr(16), line);
            const std::size_t data = whole.find("\nData:\n");
            if (data == std::string::npos) malformed(line, piece + " holds no Data: line");
            // Skips the 7 characters of the marker, both line feeds included, so the text begins
            // with the first line after "Data:".
            text += whole.substr(data + 7);
        } else if (piece.rfind("@file:", 0) == 0) {
            bool found = false;
            for (const RowFile& file : row.files) {
                if (file.name != piece.substr(6)) continue;
                // Marked as bytes, not text, so the test neither replaces placeholders in it nor
                // changes its line ends. The name is compared as the row spells it, before
                // placeholders are replaced.
                expected.push_back({std::string(file.bytes.begin(), file.bytes.end()), false});
                found = true;
            }
            if (!found) malformed(line, piece + ": the row makes no such file (give files first)");
            continue;
        } else {
            malformed(line, "\"" + piece + "\" is neither a quoted text nor a named one");
        }
        expected.push_back({text, true});
    }
    return expected;
}

// Applies one key line to the row. Repeated "files", "output" and "closed" lines add to what is
// there, while a repeat of another list or text key replaces the earlier value.
void add_key(EndToEndRow& row, const std::string& key, const std::string& rest,
             const std::string& golden_dir, int line) {
    // Split for every key, even "shell", which stores the raw text: an unclosed quote in a shell
    // line is therefore refused too.
    const std::vector<Word> split = words_of(rest, line);
    std::vector<std::string> words;
    for (const Word& word : split) words.push_back(word.text);
    const auto one = [&]() -> const std::string& {
        if (words.size() != 1) malformed(line, key + " takes one word");
        return words[0];
    };
    if (key == "on") {
        for (const std::string& target : words) {
            // A misspelt target has to fail here, because the test would otherwise just filter the
            // row out on every target and nobody would notice.
            if (target != "native" && target != "windows" && target != "s390x") {
                malformed(line, "no target " + target);
            }
        }
        row.targets = words;
    } else if (key == "tags") {
        row.tags = words;
    } else if (key == "program") {
        row.program = one();
    } else if (key == "files") {
        for (const Word& word : split) {
            const std::size_t equals = word.text.find('=');
            // The name must stand unquoted before the '='. In a="x=y" the '=' is at 1 and the
            // quote at 2, which passes; "a=b" quoted as a whole has its quote at 0 and fails. An
            // unquoted word has npos, larger than any position.
            if (equals == std::string::npos || word.quote_at < equals) {
                malformed(line, word.text + ": NAME=CONTENT");
            }
            RowFile file{word.text.substr(0, equals), {}, {}};
            const std::string content = word.text.substr(equals + 1);
            // True only when the quote opens right after the '=', so "link:x" in quotes is file
            // text and not a link.
            const bool text = word.quote_at == equals + 1;
            if (!text && content.rfind("link:", 0) == 0) {
                file.link_to = content.substr(5);
            } else {
                file.bytes = file_content(content, text, line);
            }
            row.files.push_back(file);
        }
    } else if (key == "folders") {
        row.folders = words;
    } else if (key == "run") {
        row.arguments = words;
    } else if (key == "shell") {
        // Kept with its quotes and backslashes, which are for the target's shell to read.
        row.shell = rest;
    } else if (key == "terminal") {
        row.terminal = true;
    } else if (key == "stdout") {
        row.expected_stdout = text_of(split, 0, row, golden_dir, line);
    } else if (key == "stderr") {
        row.expected_stderr = text_of(split, 0, row, golden_dir, line);
    } else if (key == "status") {
        row.expected_status = static_cast<int>(number_of(one(), line));
    } else if (key == "output") {
        if (words.empty()) malformed(line, "output takes a name");
        // With a name alone, a "reference native" row takes the content from the native run; in
        // other rows the empty text is what gets compared.
        const bool given = words.size() > 1;
        row.outputs.push_back(
            {words[0], given ? text_of(split, 1, row, golden_dir, line) : Expected{}, given});
    } else if (key == "absent") {
        row.absent = words;
    } else if (key == "stdout-to" || key == "stderr-to") {
        // The one form with a single word; it has to be handled before the check for two words.
        if (key == "stderr-to" && words.size() == 1 && words[0] == "stdout") {
            row.stderr_on_stdout = true;
            return;
        }
        if (words.size() != 2) malformed(line, key + " takes a kind and a file");
        if (key == "stderr-to") {
            if (words[0] != "appending") malformed(line, "stderr-to appending FILE, or stdout");
            row.stderr_file = words[1];
            return;
        }
        if (words[0] == "appending") row.stdout_kind = StdoutKind::appending;
        else if (words[0] == "read-write") row.stdout_kind = StdoutKind::read_write;
        else malformed(line, "stdout-to appending or read-write");
        row.stdout_file = words[1];
    } else if (key == "closed") {
        for (const std::string& word : words) {
            row.closed.push_back(static_cast<int>(number_of(word, line)));
        }
    } else if (key == "reference") {
        if (one() != "native") malformed(line, "reference native");
        row.reference_native = true;
    } else {
        malformed(line, "unknown key " + key);
    }
}

// The row made one row a mode: the mode first among the arguments, named in the row's name.
void add_modes(std::vector<EndToEndRow>& rows, const EndToEndRow& row,
               const std::vector<std::string>& modes) {
    // Runs when the row is complete, so the mode goes in front of the arguments whether "modes"
    // stood before or after "run".
    if (modes.empty()) {
        rows.push_back(row);
        return;
    }
    for (const std::string& mode : modes) {
        EndToEndRow one = row;
        // "-" stands for a run without a mode: arguments and name stay as they are. With modes "-
        // /x", row "r" becomes "r" and "r, /x".
        if (mode != "-") {
            one.arguments.insert(one.arguments.begin(), mode);
            one.name += ", " + mode;
        }
        rows.push_back(one);
    }
}

}  // namespace

std::vector<EndToEndRow> read_rows(const std::string& path, const std::string& golden_dir) {
    std::ifstream file(path);
    if (!file) throw std::runtime_error("cannot read " + path);
    std::vector<EndToEndRow> rows;
    EndToEndRow row;
    std::vector<std::string> modes;
    bool in_row = false;
    // Called at each new "row" line and once after the loop; before the first row it does nothing.
    const auto finish = [&] {
        if (!in_row) return;
        // -1 is the value of a row that set no status, so a negative status in the file is refused
        // as well. Reference rows take theirs from the native run.
        if (row.expected_status < 0 && !row.reference_native) {
            throw std::runtime_error("end_to_end_rows.txt: the row \"" + row.name +
                                     "\" gives no status");
        }
        add_modes(rows, row, modes);
    };
    int number = 0;
    for (std::string line; std::getline(file, line);) {
        // Counted before blank lines and comments are skipped, so the number in an error matches
        // the file as an editor shows it.
        ++number;
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("row ", 0) == 0) {
            // Has to precede the reset below, which would wipe the row still waiting to be stored.
            finish();
            row = EndToEndRow{};
            row.name = line.substr(4);
            // The modes live outside the row, so without this they would carry over to the next
            // one.
            modes.clear();
            in_row = true;
            continue;
        }
        if (line.rfind("  ", 0) != 0 || !in_row) malformed(number, "neither a row nor its key");
        const std::size_t key_end = line.find(' ', 2);
        // For "  status 0" the blank is at 8, giving 6 characters from 2: "status". A key with
        // nothing after it, such as "terminal", has no blank, and npos as the count takes the rest
        // of the line.
        const std::string key =
            line.substr(2, key_end == std::string::npos ? key_end : key_end - 2);
        const std::string rest = key_end == std::string::npos ? "" : line.substr(key_end + 1);
        // Handled here and not in add_key because modes multiply the finished row instead of
        // setting a field of it.
        if (key == "modes") {
            modes.clear();
            for (const Word& word : words_of(rest, number)) modes.push_back(word.text);
            continue;
        }
        add_key(row, key, rest, golden_dir, number);
    }
    // The last row has no "row" line after it to close it.
    finish();
    return rows;
}

// GoogleTest finds this by its name and namespace and prints the row's name in messages, instead
// of a dump of the object's bytes.
void PrintTo(const EndToEndRow& row, std::ostream* os) { *os << row.name; }

}  // namespace kvo::testing
