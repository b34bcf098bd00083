/*
 * Turns the simulated instrument's plain-text script into a Script, one line at a time:
 * parseScript splits the text into lines, parseLine tokenizes each line and acts on its first
 * word, and parseScan or parseChartScan build the scans. A "scan chart" line reads one row of
 * reference Lab values from a binary chart definition through readChartRow and its bounded
 * big-endian Reader. It then repeats, offsets and jitters those values with a seeded generator, so
 * one script always yields the same samples. Each parser stops at the first problem and puts it in
 * its error text, and parseScript adds the line number.
 */
#include "platform/instrument_sim/sim_script.h"

#include "platform/chartformat.h"
#include "platform/regular_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <sstream>

namespace i1sim {

namespace {

// Upper bound in seconds that seconds() accepts for calibration and press-after durations.
constexpr double maxSeconds = 600.0;

std::string lower(std::string s)
{
    // Each byte is cast to unsigned char before std::tolower, which needs a value an unsigned char
    // can hold; in the default locale only ASCII letters are folded.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool startsWithCaseless(const std::string& s, const std::string& prefix)
{
    // Compares lowercased copies, so "ABC" matches the prefix "ab"; a text shorter than the prefix
    // never matches.
    return s.size() >= prefix.size() && lower(s.substr(0, prefix.size())) == lower(prefix);
}

std::string trim(const std::string& s)
{
    // Only blanks and tabs are trimmed; an empty or all-blank text gives an empty string.
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

struct Token {
    std::string text;
    std::size_t end = 0; // offset just past the token in the line
};

// Splits a line into tokens: blank-separated words or double-quoted texts. A "#" outside
// quotes starts a comment. Commas and semicolons separate like blanks.
bool tokenize(const std::string& line, std::vector<Token>& out, std::string& error)
{
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // Separators are skipped between tokens, so "1,2;3" and "1 2 3" give the same three
        // tokens.
        if (c == ' ' || c == '\t' || c == ',' || c == ';') {
            ++i;
            continue;
        }
        if (c == '#')
            break;
        Token t;
        if (c == '"') {
            // Quotes have no escape: the text runs to the next double quote, so "" yields an empty
            // token and a quote can never appear inside one.
            const auto close = line.find('"', i + 1);
            if (close == std::string::npos) {
                error = "unterminated quoted text";
                return false;
            }
            t.text = line.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            // A bare word also ends at a quote or '#', so abc"def" gives the two tokens abc and
            // def.
            const auto stop = line.find_first_of(" \t,;#\"", i);
            const auto end = stop == std::string::npos ? line.size() : stop;
            t.text = line.substr(i, end - i);
            i = end;
        }
        // end is the offset just past the closing quote or the word's last character; restOfLine
        // uses it to take the raw text after a token.
        t.end = i;
        out.push_back(std::move(t));
    }
    return true;
}

// The rest of the line after token k, without its comment and outer blanks.
std::string restOfLine(const std::string& line, const Token& t)
{
    // The first '#' cuts the text even when it lies inside quotes, and any quotes stay in the
    // result, unlike in tokens.
    std::string rest = line.substr(t.end);
    const auto hash = rest.find('#');
    if (hash != std::string::npos)
        rest.erase(hash);
    return trim(rest);
}

std::optional<double> number(const std::string& s)
{
    double v = 0.0;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    // std::from_chars accepts no leading '+', so one is stripped; a lone "+" then leaves an empty
    // range and is refused.
    if (!s.empty() && *first == '+')
        ++first;
    const auto r = std::from_chars(first, last, v);
    // The whole text must be consumed, so "1.5x" and "" give nullopt; from_chars also parses "inf"
    // and "nan", which the finiteness test turns away.
    if (first == last || r.ec != std::errc() || r.ptr != last || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<int64_t> integer(const std::string& s)
{
    int64_t v = 0;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    if (!s.empty() && *first == '+')
        ++first;
    const auto r = std::from_chars(first, last, v);
    // An out-of-range value sets ec, so a number too large for int64_t is refused rather than
    // wrapped.
    if (first == last || r.ec != std::errc() || r.ptr != last)
        return std::nullopt;
    return v;
}

std::optional<int32_t> int32In(const std::string& s, int64_t lo, int64_t hi)
{
    const auto v = integer(s);
    // The range is checked on the 64-bit value before narrowing, so the cast cannot overflow while
    // lo and hi lie within int32_t.
    if (!v || *v < lo || *v > hi)
        return std::nullopt;
    return static_cast<int32_t>(*v);
}

std::optional<double> seconds(const std::string& s)
{
    const auto v = number(s);
    if (!v || *v < 0.0 || *v > maxSeconds)
        return std::nullopt;
    return v;
}

// Deterministic noise in [-1, 1): splitmix64.
struct Noise {
    uint64_t state;
    double next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // The top 53 bits of z are scaled into [0, 1) and then stretched to [-1, 1).
        return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0) * 2.0 - 1.0;
    }
};

bool parseChartScan(const std::vector<Token>& t, const std::string& chartsFolder, Scan& scan, std::string& error)
{
    // t[0] "scan", t[1] "chart", t[2] file, then clauses.
    if (t.size() < 3) {
        error = "scan chart needs a chart file";
        return false;
    }
    std::string path = t[2].text;
    if (path.empty()) {
        error = "empty chart file name";
        return false;
    }
    // A name not starting with '/' is joined to chartsFolder; error messages later show the name
    // as written in t[2].
    if (path.front() != '/')
        path = chartsFolder + "/" + path;

    std::optional<int32_t> row;
    double offset[3] = {0.0, 0.0, 0.0};
    double noise = 0.0;
    uint64_t seed = 1;
    std::optional<int32_t> patches;
    bool reversed = false;
    // One flag per clause for once(): 0 row, 1 offset, 2 noise, 3 seed, 4 patches, 5 reversed.
    bool seen[6] = {};
    auto once = [&](int which, const char* name) {
        if (seen[which]) {
            error = std::string("\"") + name + "\" given twice";
            return false;
        }
        seen[which] = true;
        return true;
    };
    for (std::size_t i = 3; i < t.size(); ++i) {
        const std::string key = lower(t[i].text);
        auto needs = [&](std::size_t n) {
            // True when n more tokens follow position i. For example, "offset 1 2" at i = 3 has
            // t.size() 6, and 3 + 3 >= 6 fails.
            if (i + n >= t.size()) {
                error = "\"" + key + "\" needs " + std::to_string(n) + (n == 1 ? " value" : " values");
                return false;
            }
            return true;
        };
        if (key == "row") {
            if (!once(0, "row") || !needs(1))
                return false;
            // ++i consumes the value, so the loop's own ++i moves on to the next clause.
            row = int32In(t[++i].text, 1, 127);
            if (!row) {
                error = "row must be a whole number from 1 to 127";
                return false;
            }
        } else if (key == "offset") {
            if (!once(1, "offset") || !needs(3))
                return false;
            for (double& o : offset) {
                const auto v = number(t[++i].text);
                if (!v || std::fabs(*v) > 200.0) {
                    error = "offset needs three numbers (L a b) from -200 to 200";
                    return false;
                }
                o = *v;
            }
        } else if (key == "noise") {
            if (!once(2, "noise") || !needs(1))
                return false;
            const auto v = number(t[++i].text);
            if (!v || *v < 0.0 || *v > 100.0) {
                error = "noise must be a number from 0 to 100";
                return false;
            }
            noise = *v;
        } else if (key == "seed") {
            if (!once(3, "seed") || !needs(1))
                return false;
            const auto v = integer(t[++i].text);
            if (!v || *v < 0) {
                error = "seed must be a whole number of 0 or more";
                return false;
            }
            seed = static_cast<uint64_t>(*v);
        } else if (key == "patches") {
            if (!once(4, "patches") || !needs(1))
                return false;
            patches = int32In(t[++i].text, 0, 255);
            if (!patches) {
                error = "patches must be a whole number from 0 to 255";
                return false;
            }
        } else if (key == "reversed") {
            if (!once(5, "reversed"))
                return false;
            reversed = true;
        } else {
            error = "unknown word \"" + t[i].text + "\" in scan chart";
            return false;
        }
    }
    if (!row) {
        error = "scan chart needs \"row N\"";
        return false;
    }
    std::vector<Lab> values;
    std::string chartError;
    if (!readChartRow(path, *row, values, chartError)) {
        error = "chart \"" + t[2].text + "\": " + chartError;
        return false;
    }
    if (reversed)
        std::reverse(values.begin(), values.end());
    // Without "patches" the row is used as read; with it the row is cut or repeated. For example,
    // 30 patches from a 24-patch row repeat its first six, and 0 gives no samples.
    const std::size_t count = patches ? static_cast<std::size_t>(*patches) : values.size();
    // The same seed always yields the same jitter. Each channel gets noise times a draw in [-1,
    // 1), so noise 2 shifts a value by at least -2 and by less than 2.
    Noise rng{seed};
    scan.samples.clear();
    for (std::size_t k = 0; k < count; ++k) {
        // values is never empty here, because readChartRow returns perRow values and perRow is at
        // least one, so the modulo is defined.
        Lab v = values[k % values.size()];
        // Three draws are taken per patch, in L, a, b order; reordering them changes every sample
        // for a given seed.
        v.L = static_cast<float>(v.L + offset[0] + noise * rng.next());
        v.a = static_cast<float>(v.a + offset[1] + noise * rng.next());
        v.b = static_cast<float>(v.b + offset[2] + noise * rng.next());
        scan.samples.push_back(v);
    }
    return true;
}

bool parseScan(const std::vector<Token>& t, const std::string& chartsFolder, Scan& scan, std::string& error)
{
    if (t.size() < 2) {
        error = "scan needs lab, error or chart";
        return false;
    }
    const std::string kind = lower(t[1].text);
    if (kind == "lab") {
        // "scan lab" with no triples passes the check and gives a scan with no samples and error
        // 0.
        if ((t.size() - 2) % 3 != 0) {
            error = "scan lab needs L a b triples";
            return false;
        }
        if ((t.size() - 2) / 3 > 255) {
            error = "scan lab holds more than 255 patches";
            return false;
        }
        for (std::size_t i = 2; i < t.size(); i += 3) {
            const auto L = number(t[i].text);
            const auto a = number(t[i + 1].text);
            const auto b = number(t[i + 2].text);
            if (!L || !a || !b) {
                // Names the first token of the triple that failed to parse.
                error = "scan lab: \"" + (L ? (a ? t[i + 2].text : t[i + 1].text) : t[i].text) + "\" is not a number";
                return false;
            }
            scan.samples.push_back(Lab{static_cast<float>(*L), static_cast<float>(*a), static_cast<float>(*b)});
        }
        return true;
    }
    if (kind == "error") {
        if (t.size() != 3) {
            error = "scan error needs one code";
            return false;
        }
        const auto code = int32In(t[2].text, INT32_MIN, INT32_MAX);
        // 0 is refused because a Scan whose error is 0 is the kind that carries samples.
        if (!code || *code == 0) {
            error = "scan error needs a non-zero whole number";
            return false;
        }
        scan.error = *code;
        return true;
    }
    if (kind == "chart")
        return parseChartScan(t, chartsFolder, scan, error);
    error = "unknown scan kind \"" + t[1].text + "\" (lab, error or chart)";
    return false;
}

bool parseLine(const std::string& line, const std::string& chartsFolder, Script& s, std::string& error)
{
    std::vector<Token> t;
    if (!tokenize(line, t, error))
        return false;
    if (t.empty())
        return true;
    const std::string key = lower(t[0].text);
    // Both keywords take the raw rest of the line with inner blanks kept, so "serial AB 12" stores
    // "AB 12". options compares keys without case, so a later serial, modes or matching option
    // line replaces the earlier value.
    if (key == "serial" || key == "modes") {
        const std::string value = restOfLine(line, t[0]);
        if (value.empty()) {
            error = key + " needs a text";
            return false;
        }
        s.options[key == "serial" ? "SerialNumber" : "AvailableMeasurementModes"] = value;
        return true;
    }
    if (key == "option") {
        if (t.size() < 2) {
            error = "option needs a key";
            return false;
        }
        // Unlike serial and modes, the value may be empty here.
        s.options[t[1].text] = restOfLine(line, t[1]);
        return true;
    }
    if (key == "calibrate") {
        // A result code and an optional duration; without a duration the calibration keeps its
        // default of 0 seconds.
        if (t.size() < 2 || t.size() > 3) {
            error = "calibrate needs a result code and at most a duration";
            return false;
        }
        Calibration c;
        const auto code = int32In(t[1].text, INT32_MIN, INT32_MAX);
        if (!code) {
            error = "calibrate: \"" + t[1].text + "\" is not a whole number";
            return false;
        }
        c.code = *code;
        if (t.size() == 3) {
            const auto secs = seconds(t[2].text);
            if (!secs) {
                error = "calibrate: the duration must be 0 to 600 seconds";
                return false;
            }
            c.seconds = *secs;
        }
        s.calibrations.push_back(c);
        return true;
    }
    if (key == "press-after") {
        // Exactly one value is accepted, and a later press-after line overrides an earlier one.
        const auto secs = t.size() == 2 ? seconds(t[1].text) : std::nullopt;
        if (!secs) {
            error = "press-after needs one duration of 0 to 600 seconds";
            return false;
        }
        s.pressAfter = *secs;
        return true;
    }
    if (key == "scan") {
        Scan scan;
        if (!parseScan(t, chartsFolder, scan, error))
            return false;
        s.scans.push_back(std::move(scan));
        return true;
    }
    error = "unknown keyword \"" + t[0].text + "\"";
    return false;
}

// Big-endian reader over a byte string; every read is checked against the end.
class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    bool skip(std::size_t n)
    {
        // pos_ never passes the end, so the subtraction cannot wrap and the check holds for any n.
        if (bytes_.size() - pos_ < n)
            return false;
        pos_ += n;
        return true;
    }
    bool int8(int& v)
    {
        if (pos_ >= bytes_.size())
            return false;
        v = static_cast<signed char>(bytes_[pos_++]);
        return true;
    }
    bool text(std::string& v)
    {
        if (pos_ >= bytes_.size())
            return false;
        // A text is one length byte, 0 to 255, followed by that many bytes.
        const std::size_t n = static_cast<unsigned char>(bytes_[pos_]);
        if (bytes_.size() - pos_ - 1 < n)
            return false;
        v = bytes_.substr(pos_ + 1, n);
        pos_ += 1 + n;
        return true;
    }
    bool float64(double& v)
    {
        if (bytes_.size() - pos_ < 8)
            return false;
        uint64_t u = 0;
        for (int i = 0; i < 8; ++i)
            u = (u << 8) | static_cast<unsigned char>(bytes_[pos_ + static_cast<std::size_t>(i)]);
        std::memcpy(&v, &u, sizeof v);
        pos_ += 8;
        return true;
    }

private:
    // A reference, so the byte string must outlive the Reader; in readChartRow both are locals of
    // the same scope.
    const std::string& bytes_;
    std::size_t pos_ = 0;
};

} // namespace

bool Caseless::operator()(const std::string& x, const std::string& y) const
{
    // Both keys are lowercased on every comparison, so keys that differ only in case are
    // equivalent and share one map entry.
    return lower(x) < lower(y);
}

bool readChartRow(const std::string& path, int row, std::vector<Lab>& out, std::string& error)
{
    std::string bytes;
    // The read is bounded by ChartFormat::maxFileBytes, so an oversized file is refused before any
    // parsing.
    const RegularFile::Status status = RegularFile::read(path, ChartFormat::maxFileBytes, true, bytes);
    if (status == RegularFile::Status::TooLarge) {
        error = "too large for a chart definition";
        return false;
    }
    if (status != RegularFile::Status::Ok) {
        error = RegularFile::describe(status);
        return false;
    }
    Reader r(bytes);
    std::string header;
    std::string name;
    int perRow = 0;
    int rows = 0;
    if (!r.text(header) || !startsWithCaseless(header, std::string(ChartFormat::magic))) {
        error = "not a chart definition file";
        return false;
    }
    // Patches per row and rows; the patch numbers and tolerances that follow are not needed.
    if (!r.text(name) || !r.int8(perRow) || !r.int8(rows) || !r.skip(ChartFormat::fixedHeaderBytes - 2)) {
        error = "truncated chart header";
        return false;
    }
    if (perRow < 1 || rows < 1) {
        error = "chart has no patches";
        return false;
    }
    // row counts from 1, so row 1 of a 6-row chart is the first.
    if (row > rows) {
        error = "row " + std::to_string(row) + " beyond the chart's " + std::to_string(rows) + " rows";
        return false;
    }
    out.clear();
    // Records vary in length because each ends in a name, so every record up to the row's end is
    // read in turn. For row 2 of a chart with 10 patches per row, first is 10 and last is 20, and
    // records 0 to 9 are parsed only to be passed over.
    const int first = (row - 1) * perRow;
    const int last = first + perRow; // one past
    for (int k = 0; k < last; ++k) {
        ChartFormat::PatchValues p;
        bool whole = r.skip(ChartFormat::reservedBytes);
        for (double ChartFormat::PatchValues::*field : ChartFormat::recordOrder)
            whole = whole && r.float64(p.*field);
        std::string patchName;
        if (!whole || !r.text(patchName)) {
            error = "truncated at patch " + std::to_string(k + 1);
            return false;
        }
        const double lab[3] = {p.L, p.a, p.b};
        // Records before the row are read, but their values are not checked.
        if (k < first)
            continue;
        // Each channel must be finite and within ±1000, so a NaN or an outsized value in the
        // chosen row is refused.
        if (!std::isfinite(lab[0]) || !std::isfinite(lab[1]) || !std::isfinite(lab[2])
            || std::fabs(lab[0]) > 1000.0 || std::fabs(lab[1]) > 1000.0 || std::fabs(lab[2]) > 1000.0) {
            error = "patch " + std::to_string(k + 1) + " holds no usable Lab value";
            return false;
        }
        out.push_back(Lab{static_cast<float>(lab[0]), static_cast<float>(lab[1]), static_cast<float>(lab[2])});
    }
    return true;
}

bool parseScript(const std::string& text, const std::string& chartsFolder, Script& out, std::string& error)
{
    Script s;
    // Set before any line is read, so a "modes" line replaces this default.
    s.options["AvailableMeasurementModes"] = "ScanningReflectance";
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // A line ending in CR LF loses the CR, so both line endings parse alike.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string why;
        // why is fresh for each line, so a message holds only that line's reason.
        if (!parseLine(line, chartsFolder, s, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    // Moved only after every line has parsed, so a failure leaves out as it was.
    out = std::move(s);
    return true;
}

} // namespace i1sim
