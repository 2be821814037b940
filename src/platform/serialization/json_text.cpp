/*
 * Turns JSON text into the library's DOM, and a small output tree back into text. On the way in,
 * ParseJson runs the library's SAX parser over FloatExactDom, which counts values and depth and
 * passes accepted events on to the library's own tree builder. An event that returns false stops
 * the parse, and ParseJson then reads the recorded flags to choose the error and its position. On
 * the way out, WriteJson walks a Node tree recursively and appends to one string, with
 * AppendString checking UTF-8 as it escapes.
 */
#include "platform/serialization/json_text.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

#include "platform/serialization/content_error.h"

namespace platform::content_internal {

// ---------------------------------------------------------------------------
// [SECTION] Reading
// ---------------------------------------------------------------------------

namespace {

// nlohmann's DOM builder, except that floats go from their text straight to float: the
// library's text → double → float would round twice and could miss the float the saver
// wrote by one unit in the last place.
class FloatExactDom {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit FloatExactDom(Json& root) : dom_(root, /*allow_exceptions=*/false) {}

  /// Arrays and objects inside one another beyond `kMaxJsonDepth` stop the parse.
  bool TooDeep() const { return tooDeep_; }
  /// More than `kMaxJsonValues` values stop the parse.
  bool TooMany() const { return tooMany_; }

  // Counting comes first: the short circuit keeps a value over the limit out of the tree, and the
  // false it returns ends the parse.
  bool null() { return Count() && dom_.null(); }
  bool boolean(bool v) { return Count() && dom_.boolean(v); }
  bool number_integer(number_integer_t v) { return Count() && dom_.number_integer(v); }
  bool number_unsigned(number_unsigned_t v) { return Count() && dom_.number_unsigned(v); }
  // The parser hands over its own double and the source text. For "0.1" the text gives the float
  // nearest to 0.1, and widening that to double is exact, so narrowing it again later yields the
  // same float.
  bool number_float(number_float_t v, const string_t& text) {
    if (!Count()) return false;
    float f = 0.0f;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), f);
    // Out of float range (or an odd spelling): keep the double and let the field check it.
    if (ec == std::errc() && end == text.data() + text.size()) v = static_cast<double>(f);
    return dom_.number_float(v, text);
  }
  bool string(string_t& v) { return Count() && dom_.string(v); }
  bool binary(binary_t& v) { return Count() && dom_.binary(v); }
  bool start_object(std::size_t n) { return Enter() && dom_.start_object(n); }
  bool key(string_t& k) { return dom_.key(k); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return Enter() && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }

  // Keeps the details for ParseJson. A stop caused by Count or Enter does not come through here,
  // which is why those limits have flags of their own.
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& /*lastToken*/, const Exception& ex) {
    failed_ = true;
    position_ = position;
    message_ = ex.what();
    return false;
  }

  bool Failed() const { return failed_; }
  size_t Position() const { return position_; }
  const std::string& Message() const { return message_; }

 private:
  // Exactly kMaxJsonValues values pass; the next one sets the flag. Containers count too, through
  // Enter, so [1, 2] counts as three. Keys do not.
  bool Count() {
    if (++values_ <= kMaxJsonValues) return true;
    tooMany_ = true;
    return false;
  }
  // With a limit of 128, the 129th open bracket is refused. The depth stays raised after a
  // refusal, which no longer matters once the parse has ended.
  bool Enter() {
    if (!Count()) return false;
    if (++depth_ <= kMaxJsonDepth) return true;
    tooDeep_ = true;
    return false;
  }

  // Writes into the Json given to the constructor, so that value must outlive this object.
  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  size_t depth_ = 0;
  size_t values_ = 0;
  bool tooDeep_ = false;
  bool tooMany_ = false;
  bool failed_ = false;
  size_t position_ = 0;
  std::string message_;
};

// "[json.exception.parse_error.101] parse error at line 1, column 4: syntax error ..." →
// "syntax error ...": we give our own line and column in front.
std::string StripLibraryPrefix(const std::string& what) {
  size_t from = what.find(']');
  from = from == std::string::npos ? 0 : from + 1;
  const size_t colon = what.find(": ", from);
  return colon == std::string::npos ? what : what.substr(colon + 2);
}

// Where the text first nests deeper than the limit (the parser does not say where it stopped).
size_t DepthLimitOffset(std::string_view text) {
  // Scans the raw text again with a bracket count of its own. The parser accepted the text up to
  // the bracket that broke the limit, so this count passes the limit at the same bracket.
  size_t depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Jumps over the escaped character, so the quote in \" does not end the string and brackets
      // after it are still ignored.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return text.size();
}

}  // namespace

std::pair<size_t, size_t> LineColumn(std::string_view text, size_t offset) {
  if (offset > text.size()) offset = text.size();
  size_t line = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return {line, offset - lineStart + 1};
}

Json ParseJson(std::string_view text, const std::string& file) {
  Json root;
  FloatExactDom dom(root);
  // The result is not needed: the flags in dom tell why a parse stopped. Strict mode makes text
  // after the first value an error.
  Json::sax_parse(text.begin(), text.end(), &dom, nlohmann::json::input_format_t::json, /*strict=*/true);
  if (dom.TooDeep()) {
    // Everything that walks content (the readers, the runtime's object trees) recurses:
    // a file that nests without end would overflow the stack.
    const auto [line, column] = LineColumn(text, DepthLimitOffset(text));
    throw ContentError(file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": the file nests more than " +
                           std::to_string(kMaxJsonDepth) + " arrays and objects inside one another",
                       file);
  }
  if (dom.TooMany()) {
    throw ContentError(file + ": the file holds more than " + std::to_string(kMaxJsonValues) +
                           " values (numbers, texts, lists, objects); split it or make it smaller",
                       file);
  }
  if (dom.Failed()) {
    // The library reports how many bytes it had read: the offending byte is the last one.
    const size_t offset = dom.Position() == 0 ? 0 : dom.Position() - 1;
    // Position 0 is kept at 0 because the unsigned subtraction would wrap. Position 4 becomes
    // offset 3, which is column 4 on the first line.
    const auto [line, column] = LineColumn(text, offset);
    throw ContentError(file + ":" + std::to_string(line) + ":" + std::to_string(column) +
                           ": malformed JSON: " + StripLibraryPrefix(dom.Message()),
                       file);
  }
  return root;
}

std::string DescribeValue(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "the number " + value.dump();
    case Json::value_t::string: {
      std::string s = value.get_ref<const std::string&>();
      // Cuts by bytes: 41 or more become 37 plus three dots. The cut can split a UTF-8 character,
      // so dump needs the replace handler below; its default mode throws on broken UTF-8.
      if (s.size() > 40) s = s.substr(0, 37) + "...";
      return "the string " + Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    case Json::value_t::array:
      return "an array of " + std::to_string(value.size());
    case Json::value_t::object:
      return "an object";
    default:
      return "a value of another kind";
  }
}

// ---------------------------------------------------------------------------
// [SECTION] Output tree
// ---------------------------------------------------------------------------

const Node* Node::Find(std::string_view key) const {
  // Add does not check for repeated keys, and the first match wins here. The pointer holds until
  // members changes.
  for (const auto& [k, v] : members)
    if (k == key) return &v;
  return nullptr;
}

// Compares only the field that belongs to the kind, so leftovers in the others do not matter.
// Members compare in order: the same keys in another order are not equal.
bool operator==(const Node& a, const Node& b) {
  if (a.kind != b.kind || a.compact != b.compact) return false;
  switch (a.kind) {
    case Node::Kind::Null:
      return true;
    case Node::Kind::Bool:
      return a.boolean == b.boolean;
    case Node::Kind::Int:
      return a.integer == b.integer;
    case Node::Kind::Float:
      return a.number == b.number && std::signbit(a.number) == std::signbit(b.number);
    case Node::Kind::String:
      return a.text == b.text;
    case Node::Kind::Array:
      return a.items == b.items;
    case Node::Kind::Object:
      return a.members == b.members;
  }
  return false;
}

void AppendFloat(std::string& out, float value) {
  char buffer[32];
  // Without a format argument to_chars picks the shortest text that reads back as the same float.
  // 1.0f becomes "1", which ParseJson then stores as an integer.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, ec == std::errc() ? end : buffer);
}

namespace {

// Length of the UTF-8 sequence starting at `s[i]`, or 0 when it is not a valid one.
size_t Utf8Length(std::string_view s, size_t i) {
  // Decodes the sequence to check it. C3 A9 gives n = 2 and cp = (3 << 6) | 0x29 = 0xE9, so the
  // answer is 2.
  const auto c = static_cast<unsigned char>(s[i]);
  size_t n = 0;
  uint32_t cp = 0;
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) {
    n = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Overlong forms, surrogates and values above U+10FFFF are not UTF-8.
  static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  // kMin holds the smallest code point that needs n bytes. C0 AF decodes to 0x2F, below 0x80, so
  // it is an overlong form; ED A0 80 decodes to 0xD800, a surrogate.
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

bool IsPlainScalar(const Node& n) {
  return n.kind == Node::Kind::Null || n.kind == Node::Kind::Bool || n.kind == Node::Kind::Int ||
         n.kind == Node::Kind::Float;
}

void Indent(std::string& out, int depth) { out.append(static_cast<size_t>(depth) * 2, ' '); }

// The caller has already written the indentation before n. depth is the level of the line n starts
// on and places its closing bracket; its contents sit one deeper. Once oneLine is true it stays
// true for everything below.
void Write(std::string& out, const Node& n, int depth, bool oneLine) {
  switch (n.kind) {
    case Node::Kind::Null:
      out += "null";
      return;
    case Node::Kind::Bool:
      out += n.boolean ? "true" : "false";
      return;
    case Node::Kind::Int:
      out += std::to_string(n.integer);
      return;
    case Node::Kind::Float:
      AppendFloat(out, n.number);
      return;
    case Node::Kind::String:
      AppendString(out, n.text);
      return;
    case Node::Kind::Array: {
      if (n.items.empty()) {
        out += "[]";
        return;
      }
      // [1, 2, 3] goes on one line without being compact, while a single string or nested array
      // among the items, even an empty one, puts each element on its own line.
      bool inlineAll = oneLine || n.compact;
      if (!inlineAll) {
        inlineAll = true;
        for (const Node& item : n.items) inlineAll = inlineAll && IsPlainScalar(item);
      }
      out += '[';
      for (size_t i = 0; i < n.items.size(); ++i) {
        if (inlineAll) {
          if (i > 0) out += ", ";
        } else {
          out += i > 0 ? ",\n" : "\n";
          Indent(out, depth + 1);
        }
        Write(out, n.items[i], depth + 1, inlineAll);
      }
      if (!inlineAll) {
        out += '\n';
        Indent(out, depth);
      }
      out += ']';
      return;
    }
    case Node::Kind::Object: {
      if (n.members.empty()) {
        out += "{}";
        return;
      }
      // Objects have no such shortcut: even {"a": 1} is spread over lines unless it or a node
      // around it is compact.
      const bool inlineAll = oneLine || n.compact;
      out += '{';
      for (size_t i = 0; i < n.members.size(); ++i) {
        if (inlineAll) {
          if (i > 0) out += ", ";
        } else {
          out += i > 0 ? ",\n" : "\n";
          Indent(out, depth + 1);
        }
        AppendString(out, n.members[i].first);
        out += ": ";
        Write(out, n.members[i].second, depth + 1, inlineAll);
      }
      if (!inlineAll) {
        out += '\n';
        Indent(out, depth);
      }
      out += '}';
      return;
    }
  }
}

}  // namespace

// On invalid UTF-8 it throws after having appended part of the text, so out is then incomplete.
void AppendString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) {
      const size_t n = Utf8Length(text, i);
      if (n == 0) throw std::invalid_argument("the text is not valid UTF-8");
      out.append(text.substr(i, n));
      i += n;
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (u < 0x20) {
          out += "\\u00";
          out += kHex[u >> 4];
          out += kHex[u & 0xF];
        } else {
          out += c;
        }
    }
    ++i;
  }
  out += '"';
}

std::string WriteJson(const Node& root) {
  std::string out;
  Write(out, root, 0, false);
  out += '\n';
  return out;
}

}  // namespace platform::content_internal
