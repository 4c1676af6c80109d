/*
 * Turns the argument vector into a cli_options and a checked index range, and builds the help
 * text. parse_arguments matches options against one static table, whose rows name the accepted
 * values and hold the function that stores them; index arguments are kept as raw text.
 * read_run_range must run after it, because the limit of an index depends on the method, and
 * --method may stand behind the indices. Refusals leave as usage_error with the complete message.
 * Both the help and the option table take the methods from methods(), so a new row there shows up
 * in each.
 */
#include "options.h"

#include <algorithm>

namespace bz {

namespace {

// The help text up to the sentence on the indices, and after it up to the
// methods; then the lines after the methods.
constexpr const char* help_head =
    "Usage: bernoulli [OPTIONS] N            B(N) alone\n"
    "       bernoulli [OPTIONS] LOWER UPPER  every even index from LOWER to UPPER\n"
    "       bernoulli [OPTIONS]              B(500)\n"
    "\n"
    "Computes Bernoulli numbers exactly, as reduced fractions. B(N) needs every\n"
    "even index below N, so all even indices from 2 to the last one are computed\n"
    "(by the zeta and modular methods only those asked for); those asked for\n"
    "are written.\n"
    "B(N) of an odd N above 1 is 0.\n"
    "\n";
// Starts with an empty line because wrapped() has already ended the sentence before it. The method
// rows follow its last line directly, so that line needs its newline.
constexpr const char* help_formats =
    "\n"
    "  --format=report     the report of the window: for each index B(n), its\n"
    "                      numerator and denominator in digit groups, then the\n"
    "                      counts of the operations and the time (the default)\n"
    "  --format=plain      one line per index: B(12) = -691/2730\n"
    "  --format=csv        a header line n,numerator,denominator, then one line\n"
    "                      per index: 12,-691,2730\n"
    "  --encoding=utf-8    write the report in UTF-8 (the default)\n"
    "  --encoding=cp1252   write the report as Windows-1252 bytes\n";
// The 64 is written out here and in the option table's "a count from 1 to 64"; both have to change
// together with kMaxThreads.
constexpr const char* help_tail =
    "  --threads=N         threads for --method=zeta and --method=modular, from 1\n"
    "                      to 64 (default: the processors, at most 64)\n"
    "  --progress          show the index reached, the share done and the time\n"
    "                      left on stderr (the default when stderr is a terminal)\n"
    "  --no-progress       show no progress\n"
    "  -q, --quiet         write nothing on stderr but errors\n"
    "  -h, --help          show this text\n"
    "  -V, --version       show the version\n"
    "\n"
    "Only data go to stdout. With plain and csv the counts of the operations\n"
    "and the time go to stderr as one line. Times are written with the decimal\n"
    "separator of the locale (LC_NUMERIC).\n"
    "\n"
    "Exit status: 0 after a complete output, 1 when the computation fails or\n"
    "stdout cannot be written, 2 for a usage error or a refused index, 130 or\n"
    "143 after SIGINT or SIGTERM (stdout then holds whole blocks only).\n";

// The words of a text in lines of at most `width` characters.
std::string wrapped(const std::string& text, size_t width) {
  std::string out, line;
  size_t at = 0;
  while (at < text.size()) {
    // For the last word find gives npos, which min turns into the end of the text.
    const size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at);
    // The 1 is the blank before the word: at width 10 a line of 4 characters still takes a word of
    // 5. A word longer than the width gets a line of its own, uncut.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    at = end + 1;
  }
  return out + line + "\n";
}

}  // namespace

std::string help_text() {
  const std::vector<method_row>& rows = methods();
  std::string limits;
  // Row 0 is the default method; its limit stands outside the parentheses, so the list of the
  // others starts at 1.
  for (size_t k = 1; k < rows.size(); ++k)
    limits += (k > 1 ? ", " : "") + std::to_string(rows[k].limit) + " with --method=" + std::string(rows[k].name);
  std::string text = help_head;
  text += wrapped("Indices lie between " + std::to_string(min_index) + " and " + std::to_string(rows[0].limit) +
                      " (" + limits +
                      "): decimal with optional leading blanks and sign, or hexadecimal after $, x or 0x. An odd "
                      "LOWER starts at the next even index.",
                  76);
  text += help_formats;
  for (const method_row& row : rows) {
    std::string option = "  --method=" + std::string(row.name) + " ";
    // Pads to column 22, where the texts of the fixed options start too; max keeps a longer option
    // name from being cut. No newline is added, so a row's help has to end its own lines.
    option.resize(std::max<size_t>(option.size(), 22), ' ');
    text += option + std::string(row.help);
  }
  return text + help_tail;
}

std::string quoted(std::string_view text) {
  constexpr size_t max_chars = 40;
  std::string r = "'";
  size_t chars = 0;
  size_t total = 0;
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), which gives characters. It
  // needs its own pass because the loop below stops at the cut.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++total;
  bool cut = false;
  for (unsigned char c : text) {
    // The 41st character's first byte ends the copy, so the continuation bytes of the 40th are
    // still taken. A text of exactly 40 characters is never cut.
    if ((c & 0xC0) != 0x80 && chars++ == max_chars) {
      cut = true;
      break;
    }
    if (c == '\t') {
      r += "\\t";
    } else if (c == '\n') {
      r += "\\n";
    } else if (c == '\r') {
      r += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      // Two hex digits, high half first: the byte 0x1B becomes \x1B.
      static constexpr char hex[] = "0123456789ABCDEF";
      r += "\\x";
      r.push_back(hex[c >> 4]);
      r.push_back(hex[c & 15]);
    } else {
      r.push_back(static_cast<char>(c));
    }
  }
  r += cut ? "\xE2\x80\xA6' (" + std::to_string(total) + " characters)" : "'";
  return r;
}

namespace {

// The options. A flag takes no value; an option with values takes one of
// them, as --name=value or --name value.
struct option_spec {
  std::string_view name;                      // without "--"
  char short_name;                            // 0: none
  // Also the list shown in error messages. For a numeric option it holds only a description of the
  // count, but it must not be empty, or the option would be read as a flag.
  std::vector<std::string_view> values;       // empty: a flag
  // Stores the value without checking it; parse_arguments has compared it with values, or with the
  // numeric rule, before.
  void (*apply)(cli_options&, std::string_view value);
  bool numeric = false;  // takes a count from 1 to kMaxThreads instead of a word
};

std::vector<std::string_view> method_names() {
  std::vector<std::string_view> names;
  for (const method_row& row : methods()) names.push_back(row.name);
  return names;
}

const std::vector<option_spec>& option_table() {
  // Built on the first call and kept for the life of the process, so the pointers parse_arguments
  // takes into it stay valid.
  static const std::vector<option_spec> table = {
      {"format", 0, {"report", "plain", "csv"},
       [](cli_options& o, std::string_view v) {
         // The last case can only be "report", as other words are refused before apply is called.
         o.format = v == "plain" ? output_format::plain
                    : v == "csv" ? output_format::csv
                                 : output_format::report;
       }},
      {"encoding", 0, {"utf-8", "cp1252"},
       [](cli_options& o, std::string_view v) { o.utf8 = v == "utf-8"; }},
      {"method", 0, method_names(), [](cli_options& o, std::string_view v) { o.method = find_method(v); }},
      {"threads", 0, {"a count from 1 to 64"},
       [](cli_options& o, std::string_view v) { o.threads = std::stoi(std::string(v)); }, true},
      {"progress", 0, {}, [](cli_options& o, std::string_view) { o.progress = true; }},
      {"no-progress", 0, {}, [](cli_options& o, std::string_view) { o.progress = false; }},
      {"quiet", 'q', {}, [](cli_options& o, std::string_view) { o.quiet = true; }},
      {"help", 'h', {}, [](cli_options& o, std::string_view) { o.what = action::help; }},
      {"version", 'V', {}, [](cli_options& o, std::string_view) { o.what = action::version; }},
  };
  return table;
}

// "report, plain or csv"
std::string value_list(const std::vector<std::string_view>& values) {
  std::string r;
  for (size_t k = 0; k < values.size(); ++k) {
    // The last separator is " or ", the earlier ones are commas; a single value gets none.
    if (k > 0) r += k + 1 == values.size() ? " or " : ", ";
    r += values[k];
  }
  return r;
}

// For an index above the method's limit: the method that takes it, the one
// with the largest limit (the first of those in the table), as "; up to
// 82618 with --method=zeta"; else nothing.
std::string method_that_takes(int32_t v, const method_row& method) {
  const method_row* best = nullptr;
  for (const method_row& row : methods())
    if (&row != &method && v <= row.limit && (best == nullptr || row.limit > best->limit)) best = &row;
  // The first test also covers an index below min_index, which read_index refuses too: a larger
  // limit would not help there, so nothing is suggested.
  if (v <= method.limit || best == nullptr) return "";
  return "; up to " + std::to_string(best->limit) + " with --method=" + std::string(best->name);
}

// An index argument read with the window's integer-text rules and checked
// against the range the method accepts.
int32_t read_index(const std::string& text, const char* name, const method_row& method) {
  const int32_t top = method.limit;
  // The method is compared by address, so it must be a row of methods() and not a copy. The
  // default method is left out of the message.
  const std::string range = " between " + std::to_string(min_index) + " and " + std::to_string(top) +
                            (&method == &methods()[0] ? "" : " with --method=" + std::string(method.name));
  int32_t v = 0;
  try {
    v = text_to_int32(text);
  } catch (const integer_text_error&) {
    throw usage_error(std::string(name) + " must be an integer" + range + ", not " + quoted(text));
  }
  if (v < min_index || v > top)
    throw usage_error(std::string(name) + " must lie" + range + " (got " + std::to_string(v) + ")" +
                      method_that_takes(v, method));
  return v;
}

}  // namespace

// Options are applied in order, so a later one overrides an earlier one, and --progress or
// --no-progress overrides what the caller preset from the terminal. On a usage_error opt keeps
// what was applied up to then.
void parse_arguments(int argc, const char* const* argv, cli_options& opt) {
  bool options_done = false;
  for (int k = 1; k < argc && opt.what == action::run; ++k) {
    const std::string_view arg = argv[k];
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && arg.starts_with("--")) {
      const size_t eq = arg.find('=');
      // Without "=" the npos is passed on as the length, which takes the rest of the argument;
      // else "--format=csv" has eq 8 and a name of 6 characters.
      const std::string_view name = arg.substr(2, eq == std::string_view::npos ? eq : eq - 2);
      const option_spec* spec = nullptr;
      for (const option_spec& s : option_table())
        if (s.name == name) spec = &s;
      if (spec == nullptr) throw usage_error("unknown option " + quoted(arg.substr(0, eq)));
      const std::string dashed = "--" + std::string(name);
      if (spec->values.empty()) {
        if (eq != std::string_view::npos) throw usage_error(dashed + " takes no value");
        spec->apply(opt, {});
        continue;
      }
      std::string_view value;
      // After "=" the value may be empty, and is then refused below. Without "=" the next argument
      // is taken whatever it looks like: "--format --quiet" reports '--quiet' as a wrong format.
      if (eq != std::string_view::npos)
        value = arg.substr(eq + 1);
      else if (k + 1 < argc)
        value = argv[++k];
      else
        throw usage_error(dashed + " needs a value: " + value_list(spec->values));
      bool known = false;
      // At most two digits keep std::stoi from overflowing, and the test of the first digit
      // refuses "0" and "08". "64" passes, "65" does not.
      if (spec->numeric)
        known = !value.empty() && value.size() <= 2 && value.find_first_not_of("0123456789") == std::string_view::npos &&
                value[0] != '0' && std::stoi(std::string(value)) <= kMaxThreads;
      else
        for (std::string_view v : spec->values) known = known || v == value;
      if (!known)
        throw usage_error(dashed + " must be " + value_list(spec->values) + ", not " + quoted(value));
      spec->apply(opt, value);
    } else if (!options_done && arg.size() >= 2 && arg[0] == '-' &&
               ((arg[1] >= 'a' && arg[1] <= 'z') || (arg[1] >= 'A' && arg[1] <= 'Z'))) {
      // Short flags, one or several ("-q", "-qV"). No index text starts with
      // a minus and a letter, so "-5" and "-$1" remain indices.
      for (size_t c = 1; c < arg.size() && opt.what == action::run; ++c) {
        const option_spec* spec = nullptr;
        for (const option_spec& s : option_table())
          if (s.short_name != 0 && s.short_name == arg[c]) spec = &s;
        if (spec == nullptr)
          throw usage_error("unknown option " + quoted(std::string("-") + arg[c]));
        // Short names are given only to flags: the value is empty here and spec->values is not
        // looked at, so an option with values would get an unchecked empty word.
        spec->apply(opt, {});
      }
    } else {
      // Also reached by a lone "-", an empty argument and everything after "--". The text is read
      // as a number only in read_run_range.
      if (opt.indices.size() == 2)
        throw usage_error("too many indices: " + quoted(arg) + " after LOWER and UPPER");
      opt.indices.emplace_back(arg);
    }
  }
}

// Relies on parse_arguments letting at most two indices through. With none the defaults of
// run_range are returned without a check against the method's limit.
run_range read_run_range(const cli_options& opt) {
  run_range r;
  if (opt.indices.size() == 1) {
    r.lower = r.upper = read_index(opt.indices[0], "N", *opt.method);
    // For N = 7 lower, upper and zero_index are all 7; the front end then writes the zero itself,
    // before the first line the run appends.
    if (r.upper % 2 != 0) r.zero_index = r.upper;
  } else if (opt.indices.size() == 2) {
    r.lower = read_index(opt.indices[0], "LOWER", *opt.method);
    r.upper = read_index(opt.indices[1], "UPPER", *opt.method);
    // Equal bounds are accepted. Both were checked against the method's limit first, so an index
    // out of range is reported before a wrong order.
    if (r.lower > r.upper)
      throw usage_error("LOWER must not lie above UPPER (got " + std::to_string(r.lower) + " and " +
                        std::to_string(r.upper) + ")");
  }
  return r;
}

}  // namespace bz
