// The station table as the library reads it (kvo/stations.h): the CSV it takes, each row's
// values, the refusals with their line and field, the lookup by sensor location, and a row laid
// under a request.
#include <gtest/gtest.h>

#include "support/param_names.h"

#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <kvo/header.h>
#include <kvo/stations.h>

namespace kvo {
namespace {

const std::string all_columns =
    "sensor_location,network,station,location,channel,sampling_rate,elevation,sensitivity,unit\n";

// A row as the test writes it out: every value as text, "-" for absent; the rate as
// samples/seconds.
struct RowView {
    // The order of these nine strings is the order in which view() and the expected rows
    // brace-initialize them. As all are strings, two swapped members would still compile and show
    // up as mismatched values.
    std::string sensor_location, network, station, location, channel, rate, elevation,
        sensitivity, unit;
    std::int64_t line;
};

// An absent value becomes "-" while a present but empty one stays "", so an expected "-" also
// proves that an empty field was read as no value and not as an empty string.
std::string shown(const std::optional<std::string>& text) { return text.value_or("-"); }

// Numbers are compared as text, so the expected rows can be written as plain strings beside the
// codes.
std::string shown(const std::optional<double>& value) {
    if (!value) return "-";
    std::ostringstream text;
    // The stream's default format keeps six significant digits: 6.3e8 shows as "6.3e+08" and 1E-3
    // as "0.001". Two values that differ only beyond the sixth digit would look equal, so the
    // cases keep to short numbers.
    text << *value;
    return text.str();
}

// Turns a parsed row into the form the cases are written in. The sensor location is taken as it
// is, being the one text that is not optional; the other values go through shown() or the rate's
// own rule.
RowView view(const StationRow& row) {
    // Both parts of the fraction are printed, not their quotient, so the test sees whether it was
    // reduced: 40.96 is 4096/100 and has to come out as "1024/25".
    const std::string rate = row.sampling_rate ? std::to_string(row.sampling_rate->samples) +
                                                     "/" +
                                                     std::to_string(row.sampling_rate->seconds)
                                               : "-";
    // Positional, in RowView's member order; a new column needs its place here, in the struct, in
    // the comparison, in the printer and in each expected row.
    return {row.sensor_location, shown(row.network), shown(row.station), shown(row.location),
            shown(row.channel), rate, shown(row.elevation), shown(row.sensitivity),
            shown(row.unit), row.line};
}

// EXPECT_EQ on two vectors of RowView needs this operator, and finds it because it stands in the
// same namespace as the type. A member left out of either tie would no longer be checked, or would
// not compile if left out of one alone.
bool operator==(const RowView& a, const RowView& b) {
    return std::tie(a.sensor_location, a.network, a.station, a.location, a.channel, a.rate,
                    a.elevation, a.sensitivity, a.unit, a.line) ==
           std::tie(b.sensor_location, b.network, b.station, b.location, b.channel, b.rate,
                    b.elevation, b.sensitivity, b.unit, b.line);
}

// GoogleTest picks this up by argument-dependent lookup and prints the differing rows through it,
// line number first, instead of dumping the struct's bytes.
void PrintTo(const RowView& row, std::ostream* os) {
    *os << row.line << ": " << row.sensor_location << " | " << row.network << " " << row.station
        << " " << row.location << " " << row.channel << " | " << row.rate << " "
        << row.elevation << " " << row.sensitivity << " " << row.unit;
}

// One accepted table: the text goes through parse_station_table, and the rows that come back are
// compared with those listed here.
struct GoodTable {
    const char* name;
    // The complete CSV with its header row, held in memory; byte order mark, line ends and
    // trailing blanks are part of what is tested.
    std::string text;
    // In the order of the text. An empty list stands for a table with a header row and nothing
    // below it, which is accepted.
    std::vector<RowView> rows;
};

// Gives a failing case its readable name in GoogleTest's output, where the default would be the
// bytes of the struct.
void PrintTo(const GoodTable& row, std::ostream* os) { *os << row.name; }

// Holds no state of its own: each case parses into a fresh table, so the order in which cases run
// does not matter.
class StationTableRead : public ::testing::TestWithParam<GoodTable> {};

// Parses the case's text, turns each row into a RowView and compares the whole list at once, which
// checks the number and order of the rows as well as their values.
TEST_P(StationTableRead, GivesEveryRowAsWritten) {
    const GoodTable& row = GetParam();
    StationTable table;
    StationTableError error;
    // An assertion that stops the test, so a refused table is reported with the parser's own
    // message and not as a confusing list of missing rows. "st.csv" is just the name put into that
    // message; no such file is opened.
    ASSERT_TRUE(parse_station_table(row.text, table, error))
        << station_table_error_text("st.csv", error);
    std::vector<RowView> rows;
    for (const StationRow& read : table.rows) rows.push_back(view(read));
    EXPECT_EQ(row.rows, rows);
}

// Several cases sit on a limit. 1234.56789 has nine digits, the most a rate may have, and becomes
// 123456789/100000; 0012.50 is 1250/100, reduced to 25/2. Elevations of -11000 and 9000 are
// themselves accepted. The fifteen accented letters take 30 bytes in UTF-8, which shows that the
// length limit counts characters and not bytes. Blanks at the ends of a field are dropped even
// inside quotes, so "  padded  " is read as "padded".
INSTANTIATE_TEST_SUITE_P(
    Csv, StationTableRead,
    ::testing::Values(
        GoodTable{"every column",
                  all_columns + "MOUNT HAMILTON,BK,MHC,00,HNZ,100,1283,418000,M/S**2\n",
                  {{"MOUNT HAMILTON", "BK", "MHC", "00", "HNZ", "100/1", "1283", "418000",
                    "M/S**2", 2}}},
        GoodTable{"columns in any order, some left out, a channel of two letters",
                  "channel,sensor_location,network\nHH,Vault B,KV\nEN,Vault C,\n",
                  {{"Vault B", "KV", "-", "-", "HH", "-", "-", "-", "-", 2},
                   {"Vault C", "-", "-", "-", "EN", "-", "-", "-", "-", 3}}},
        GoodTable{"the sensor location alone", "sensor_location\nA\n",
                  {{"A", "-", "-", "-", "-", "-", "-", "-", "-", 2}}},
        GoodTable{"the header row only", all_columns, {}},
        GoodTable{"a byte order mark, CR LF and no line end at the last line",
                  "\xEF\xBB\xBFsensor_location,station\r\nA,STA\r\nB,STB",
                  {{"A", "-", "STA", "-", "-", "-", "-", "-", "-", 2},
                   {"B", "-", "STB", "-", "-", "-", "-", "-", "-", 3}}},
        GoodTable{"blank lines and blanks around fields",
                  "\n  \nsensor_location , station\n\n\t PARKFIELD VINE\t,  PKD  \n \n",
                  {{"PARKFIELD VINE", "-", "PKD", "-", "-", "-", "-", "-", "-", 5}}},
        GoodTable{"quoted fields: a comma, a doubled quote, blanks outside and inside",
                  "sensor_location,station,unit\n"
                  "\"Vault, north\",\"VN\",M/S\n"
                  "  \"say \"\"hi\"\"\"  ,  \"\"  , \"COUNTS\" \n"
                  "\"  padded  \",P,\n",
                  {{"Vault, north", "-", "VN", "-", "-", "-", "-", "-", "M/S", 2},
                   {"say \"hi\"", "-", "-", "-", "-", "-", "-", "-", "COUNTS", 3},
                   {"padded", "-", "P", "-", "-", "-", "-", "-", "-", 4}}},
        GoodTable{"empty fields give nothing",
                  all_columns + "X,,,,,,,,\n",
                  {{"X", "-", "-", "-", "-", "-", "-", "-", "-", 2}}},
        GoodTable{"rates as exact fractions",
                  "sensor_location,sampling_rate\nA,0.5\nB,100.000\nC,.25\nD,0012.50\n"
                  "E,1000000\nF,0.000001\nG,40.96\nH,1234.56789\nI,7.\n",
                  {{"A", "-", "-", "-", "-", "1/2", "-", "-", "-", 2},
                   {"B", "-", "-", "-", "-", "100/1", "-", "-", "-", 3},
                   {"C", "-", "-", "-", "-", "1/4", "-", "-", "-", 4},
                   {"D", "-", "-", "-", "-", "25/2", "-", "-", "-", 5},
                   {"E", "-", "-", "-", "-", "1000000/1", "-", "-", "-", 6},
                   {"F", "-", "-", "-", "-", "1/1000000", "-", "-", "-", 7},
                   {"G", "-", "-", "-", "-", "1024/25", "-", "-", "-", 8},
                   {"H", "-", "-", "-", "-", "123456789/100000", "-", "-", "-", 9},
                   {"I", "-", "-", "-", "-", "7/1", "-", "-", "-", 10}}},
        GoodTable{"elevations and sensitivities in every written form",
                  "sensor_location,elevation,sensitivity,unit\nA,-10.5,6.3e8,M/S\n"
                  "B,+12,1E-3,M\nC,-11000,2.5E+2,M/S**2\nD,9000,.5,PA\n",
                  {{"A", "-", "-", "-", "-", "-", "-10.5", "6.3e+08", "M/S", 2},
                   {"B", "-", "-", "-", "-", "-", "12", "0.001", "M", 3},
                   {"C", "-", "-", "-", "-", "-", "-11000", "250", "M/S**2", 4},
                   {"D", "-", "-", "-", "-", "-", "9000", "0.5", "PA", 5}}},
        GoodTable{"a sensor location of Latin-1 letters in UTF-8, 15 of them",
                  "sensor_location\nZ\xC3\xBCrich\n\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                  "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                  "\xC3\xA9\n",
                  {{"Z\xC3\xBCrich", "-", "-", "-", "-", "-", "-", "-", "-", 2},
                   {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                    "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
                    "-", "-", "-", "-", "-", "-", "-", "-", 3}}}),
    testing::row_name<GoodTable>);

// One refused table. The full message is compared, so rewording an error in the library means
// changing the text here too.
struct BadTable {
    const char* name;
    // A std::string and not a C string because one case holds a NUL byte, at which a C string
    // would end.
    std::string text;
    std::string error;  // as station_table_error_text says it for "st.csv"
};

// As for GoodTable, a failure is labelled with the case's name.
void PrintTo(const BadTable& row, std::ostream* os) { *os << row.name; }

// Kept apart from StationTableRead because the parameter type differs: a refusal is judged by its
// message, not by rows.
class StationTableRefusal : public ::testing::TestWithParam<BadTable> {};

// Checks three things of a refusal: the false result, the message made from the filled-in error,
// and that the table is left without rows.
TEST_P(StationTableRefusal, NamesTheLineTheFieldAndTheReason) {
    const BadTable& row = GetParam();
    StationTable table;
    StationTableError error;
    EXPECT_FALSE(parse_station_table(row.text, table, error));
    EXPECT_EQ(row.error, station_table_error_text("st.csv", error));
    EXPECT_TRUE(table.rows.empty());
}

// Five columns, so a row under it needs four commas; "A,,PARKFIELD,," puts its value in the
// station column and leaves the other codes empty. With the rest of the row well formed, the code
// under test is the one fault.
const std::string header_codes = "sensor_location,network,station,location,channel\n";

// Each text is built so that the intended check is the one that answers. 1234.567891 has six
// decimals, which is allowed, but ten digits, which is not; 0.1234567 fails on its seven decimals.
// The NUL case passes a length of 20, 16 bytes of header line and 4 of row, as the string would
// otherwise stop at the NUL. Syntax faults in the header row give the field's number, counted from
// 1, where later rows give the column's name.
INSTANTIATE_TEST_SUITE_P(
    Csv, StationTableRefusal,
    ::testing::Values(
        // The file and its header row.
        BadTable{"an empty file", "",
                 "st.csv:1: no header row: the table is empty (its first line names the "
                 "columns, sensor_location among them)"},
        BadTable{"blank lines only", "\n \r\n\t\n",
                 "st.csv:1: no header row: the table is empty (its first line names the "
                 "columns, sensor_location among them)"},
        BadTable{"no sensor_location column", "network,station\nBK,MHC\n",
                 "st.csv:1: sensor_location: the header row names no sensor_location column, "
                 "which every table needs"},
        BadTable{"an unknown column", "\nsensor_location,stn\nA,B\n",
                 "st.csv:2: stn: no such column; the columns are sensor_location, network, "
                 "station, location, channel, sampling_rate, elevation, sensitivity, unit"},
        BadTable{"a column name in capitals", "Sensor_Location\nA\n",
                 "st.csv:1: Sensor_Location: no such column; the columns are sensor_location, "
                 "network, station, location, channel, sampling_rate, elevation, sensitivity, "
                 "unit"},
        BadTable{"a column named twice", "sensor_location,network,network\nA,B,C\n",
                 "st.csv:1: network: named twice in the header row (fields 2 and 3)"},
        BadTable{"an empty column name", "sensor_location,,station\n",
                 "st.csv:1: field 2 of the header row names no column; the columns are "
                 "sensor_location, network, station, location, channel, sampling_rate, "
                 "elevation, sensitivity, unit"},
        // The CSV itself.
        BadTable{"too few fields", header_codes + "A,BK\n",
                 "st.csv:2: 2 fields where the header row names 5"},
        BadTable{"too many fields", "sensor_location\nA,B\n",
                 "st.csv:2: 2 fields where the header row names 1"},
        BadTable{"a quote within an unquoted field", "sensor_location,station\nVault \"B\",X\n",
                 "st.csv:2: sensor_location: a quote within a field that does not begin with "
                 "one (quote the whole field and write the quote \"\")"},
        BadTable{"text after the closing quote", "sensor_location,station\n\"Vault\" B,X\n",
                 "st.csv:2: sensor_location: text after the closing quote of a quoted field (a "
                 "quote within one is written \"\")"},
        BadTable{"a quote not closed on its line", "sensor_location,station\nA,\"X\nY\"\n",
                 "st.csv:2: station: a quoted field without its closing quote on its line"},
        BadTable{"a quote not closed at the end", "sensor_location\n\"A",
                 "st.csv:2: sensor_location: a quoted field without its closing quote on its "
                 "line"},
        BadTable{"a carriage return alone", "sensor_location\rA\r",
                 "st.csv:1: a carriage return that no line feed follows (lines end in LF or "
                 "CR LF)"},
        BadTable{"a NUL byte", std::string("sensor_location\nA\0B\n", 20),
                 "st.csv:2: sensor_location: a NUL byte, which no text holds"},
        BadTable{"a fault in the header row names its field by number",
                 "sensor_location,\"network\n",
                 "st.csv:1: field 2: a quoted field without its closing quote on its line"},
        BadTable{"no UTF-8", "sensor_location,station\nZ\xFCrich,Z\n",
                 "st.csv:2: sensor_location: not UTF-8 text"},
        BadTable{"UTF-8's overlong form of a slash", "sensor_location,unit\nA,M\xC0\xAFS\n",
                 "st.csv:2: unit: not UTF-8 text"},
        // The sensor location.
        BadTable{"an empty sensor location", "sensor_location,station\n  ,X\n",
                 "st.csv:2: sensor_location: empty: every row names a sensor location"},
        BadTable{"a sensor location of 16 characters", "sensor_location\nABCDEFGHIJKLMNOP\n",
                 "st.csv:2: sensor_location: \"ABCDEFGHIJKLMNOP\" is longer than the 15 "
                 "characters of an event file's sensor location"},
        BadTable{"a character outside Latin-1", "sensor_location\nVault \xE2\x82\xAC\n",
                 "st.csv:2: sensor_location: \"Vault \xE2\x82\xAC\" holds a character outside "
                 "Latin-1, which no event file's sensor location holds"},
        BadTable{"a sensor location given twice, blanks aside",
                 "sensor_location,station\nMOUNT DIABLO,A\nB,B\n  MOUNT DIABLO ,C\n",
                 "st.csv:4: sensor_location: \"MOUNT DIABLO\" has its row on line 2 already"},
        // The codes, checked as the exporters check them.
        BadTable{"a network of 3", header_codes + "A,ABC,,,\n",
                 "st.csv:2: network: \"ABC\" is not 1 to 2 characters"},
        BadTable{"a network in lower case", header_codes + "A,bk,,,\n",
                 "st.csv:2: network: \"bk\" holds a character other than A-Z and 0-9"},
        BadTable{"a station of 9", header_codes + "A,,PARKFIELD,,\n",
                 "st.csv:2: station: \"PARKFIELD\" is not 1 to 5 characters"},
        BadTable{"a location with a dash", header_codes + "A,,,--,\n",
                 "st.csv:2: location: \"--\" holds a character other than A-Z and 0-9"},
        BadTable{"a channel of 1", header_codes + "A,,,,H\n",
                 "st.csv:2: channel: \"H\" is not 2 or 3 characters"},
        BadTable{"a channel of 4", header_codes + "A,,,,HNZZ\n",
                 "st.csv:2: channel: \"HNZZ\" is not 2 or 3 characters"},
        // The numbers.
        BadTable{"a rate of 0", "sensor_location,sampling_rate\nA,0.000\n",
                 "st.csv:2: sampling_rate: \"0.000\" is not above 0 samples per second"},
        BadTable{"a negative rate", "sensor_location,sampling_rate\nA,-100\n",
                 "st.csv:2: sampling_rate: \"-100\" is no positive decimal number such as 100 "
                 "or 0.5"},
        BadTable{"a rate with an exponent", "sensor_location,sampling_rate\nA,1e2\n",
                 "st.csv:2: sampling_rate: \"1e2\" is no positive decimal number such as 100 "
                 "or 0.5"},
        BadTable{"a rate with a unit", "sensor_location,sampling_rate\nA,100 Hz\n",
                 "st.csv:2: sampling_rate: \"100 Hz\" is no positive decimal number such as "
                 "100 or 0.5"},
        BadTable{"a rate of 7 decimals", "sensor_location,sampling_rate\nA,0.1234567\n",
                 "st.csv:2: sampling_rate: \"0.1234567\" has more than 6 decimals"},
        BadTable{"a rate above 1000000", "sensor_location,sampling_rate\nA,1000000.5\n",
                 "st.csv:2: sampling_rate: \"1000000.5\" is above 1000000 samples per second"},
        BadTable{"a rate of 10 digits", "sensor_location,sampling_rate\nA,1234.567891\n",
                 "st.csv:2: sampling_rate: \"1234.567891\" has more than 9 digits"},
        BadTable{"an elevation that is no number", "sensor_location,elevation\nA,high\n",
                 "st.csv:2: elevation: \"high\" is no decimal number"},
        BadTable{"an elevation in another locale", "sensor_location,elevation\nA,\"12,5\"\n",
                 "st.csv:2: elevation: \"12,5\" is no decimal number"},
        BadTable{"an elevation above any station", "sensor_location,elevation\nA,9000.5\n",
                 "st.csv:2: elevation: \"9000.5\" metres lie outside -11000 to 9000"},
        BadTable{"a sensitivity of 0", "sensor_location,sensitivity,unit\nA,0,M/S\n",
                 "st.csv:2: sensitivity: \"0\" is not above 0"},
        BadTable{"a sensitivity past double", "sensor_location,sensitivity,unit\nA,1e999,M\n",
                 "st.csv:2: sensitivity: \"1e999\" is no decimal number"},
        BadTable{"a sensitivity of inf", "sensor_location,sensitivity,unit\nA,inf,M\n",
                 "st.csv:2: sensitivity: \"inf\" is no decimal number"},
        BadTable{"a sensitivity without its unit", "sensor_location,sensitivity\nA,418000\n",
                 "st.csv:2: unit: empty, where the row gives a sensitivity in counts per unit: "
                 "name the unit (such as M/S**2)"},
        BadTable{"a unit with a blank", "sensor_location,unit\nA,M / S\n",
                 "st.csv:2: unit: \"M / S\" holds a character other than printable ASCII "
                 "without blanks (a SEED unit such as M/S**2)"},
        // The first fault is the one named.
        BadTable{"the first of two faults", header_codes + "A,,,,H\nB,abc,,,\n",
                 "st.csv:2: channel: \"H\" is not 2 or 3 characters"}),
    testing::row_name<BadTable>);

// Parses a table that the lookup and request tests take for granted, so that they can go straight
// to its rows.
StationTable table_of(const std::string& text) {
    StationTable table;
    StationTableError error;
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions return without a value and do
    // not compile in a function that returns one. After a failure the table is still handed back,
    // and the message tells why it lacks rows.
    EXPECT_TRUE(parse_station_table(text, table, error))
        << station_table_error_text("st.csv", error);
    return table;
}

// The header's sensor location is Latin-1 as stored, the table's UTF-8; the blanks around
// either are not compared, those within are.
TEST(StationLookup, ByTheSensorLocationAsTheHeaderHoldsIt) {
    // The first name has a letter outside ASCII, the third two blanks between its words; the
    // lookups below depend on both.
    const StationTable table = table_of(
        "sensor_location,station\nZ\xC3\xBCrich,ZUR\nMOUNT HAMILTON,MHC\nMOUNT  DIABLO,MDI\n");
    // Value-initialized, as the sensor location is the one field this test sets.
    Header header{};
    // Each pair is a header's text and the station expected for it, nullptr meaning that no row
    // may match. The byte FC is the letter that the table spells C3 BC, so it matches; the bytes
    // C3 BC in a header are two Latin-1 letters, so they do not. Case counts, one inner blank does
    // not stand for two, and an empty location finds nothing.
    const std::pair<const char*, const char*> rows[] = {
        {"Z\xFCrich", "ZUR"},        {"  MOUNT HAMILTON", "MHC"}, {"MOUNT  DIABLO ", "MDI"},
        {"MOUNT DIABLO", nullptr},   {"mount hamilton", nullptr}, {"Zurich", nullptr},
        {"Z\xC3\xBCrich", nullptr},  {"", nullptr},
    };
    for (const auto& [location, station] : rows) {
        header.sensor_location = location;
        const StationRow* row = find_station_row(table, header);
        EXPECT_EQ(station != nullptr, row != nullptr) << location;
        // The expectation above does not stop the test, so both pointers are tested again before
        // either is used; a wrong match or a missing one is then reported without a crash.
        if (row != nullptr && station != nullptr) {
            // The station can be dereferenced unchecked because every row of this table gives one.
            EXPECT_EQ(station, *row->station) << location;
        }
    }
    // The overload that takes text expects UTF-8, unlike the header's Latin-1, and also ignores a
    // blank or tab at the ends. It is an ASSERT because the next line dereferences the result.
    ASSERT_NE(nullptr, find_station_row(table, " Z\xC3\xBCrich\t"));
    EXPECT_EQ(2, find_station_row(table, " Z\xC3\xBCrich\t")->line);
}

// What the command line gives wins; the row fills in the rest: a channel of two letters as
// the band and instrument letters, the nominal rate and the elevation.
TEST(StationRequest, TheRowUnderWhatIsGiven) {
    // Row A gives all seven values; row B gives a channel of three letters and leaves the rest
    // empty, so it can show that absent values stay absent.
    const StationTable table = table_of(
        "sensor_location,network,station,location,channel,sampling_rate,elevation\n"
        "A,BK,MHC,00,HN,200,1283\nB,,,,HHZ,,\n");
    const StationRow& a = table.rows[0];
    // Starting from an empty request, whatever is set afterwards can only have come from the row.
    const ExportRequest filled = with_station_row(ExportRequest{}, a);
    // value_or keeps a missing value from being dereferenced: it shows up as "-" in the failure,
    // and the checks after it still run.
    EXPECT_EQ("BK", filled.network.value_or("-"));
    EXPECT_EQ("MHC", filled.station.value_or("-"));
    EXPECT_EQ("00", filled.location.value_or("-"));
    // "HN" lacks the third letter of a channel, so it must not land in channel, where it would
    // pass for a complete code; it is carried in band_and_instrument instead.
    EXPECT_FALSE(filled.channel);
    EXPECT_EQ("HN", filled.band_and_instrument.value_or("-"));
    ASSERT_TRUE(filled.nominal_rate);
    EXPECT_EQ(200, filled.nominal_rate->samples);
    EXPECT_EQ(1, filled.nominal_rate->seconds);
    EXPECT_EQ(1283.0, filled.elevation.value_or(0));

    // Sets four values that row A also has, and leaves location unset, so one call shows both the
    // keeping and the filling.
    ExportRequest given;
    given.network = "KV";
    given.station = "";  // given, even empty: the check refuses it, the row does not fill it
    // A complete channel given here has to shut out the row's two letters as well, though they
    // would go into a different member.
    given.channel = "BHE";
    given.nominal_rate = ExactRate{1, 2};
    const ExportRequest kept = with_station_row(given, a);
    EXPECT_EQ("KV", *kept.network);
    EXPECT_EQ("", *kept.station);
    // The one code not given, so it still comes from the row: each value is decided by itself, not
    // the row as a whole.
    EXPECT_EQ("00", *kept.location);
    EXPECT_EQ("BHE", *kept.channel);
    // If "HN" were filled in beside "BHE", the request would carry two conflicting statements
    // about the channel.
    EXPECT_FALSE(kept.band_and_instrument);
    // The rate is kept as a pair: 1 sample in 2 seconds, with neither part replaced from the row's
    // 200/1.
    EXPECT_EQ(1, kept.nominal_rate->samples);
    EXPECT_EQ(2, kept.nominal_rate->seconds);

    // With three letters the channel is complete, so it goes into channel and band_and_instrument
    // stays empty, the reverse of row A.
    const ExportRequest b = with_station_row(ExportRequest{}, table.rows[1]);
    EXPECT_EQ("HHZ", b.channel.value_or("-"));
    // One expectation over four optionals: it fails if any of them holds a value, even one of
    // zero, because the test is for presence.
    EXPECT_FALSE(b.band_and_instrument || b.network || b.nominal_rate || b.elevation);
}

}  // namespace
}  // namespace kvo
