#pragma once
// Private to src/platform/serialization/*.cpp: it brings in nlohmann-json, which no public
// header may expose. Reading goes through nlohmann; writing goes through our own small
// output tree, because the saver needs exact control of layout (one key per line, short
// arrays and references on one line, one placement row per line) and of number text
// (the shortest text that reads back as the same float).

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::content_internal {

using Json = nlohmann::json;

/// Arrays and objects nest at most this deep in a content file: a scene keeps objects about
/// 60 levels below each other, far more than any level needs.
inline constexpr size_t kMaxJsonDepth = 128;
/// A content file holds at most this many values (numbers, texts, arrays, objects...): a level
/// of 200,000 placed hair units holds about as many. Parsed values take some 50 bytes each.
inline constexpr size_t kMaxJsonValues = 4'000'000;

/// Parses the text of content file `file` (named in errors). Floats are converted from their
/// text straight to the nearest float (no double in between), so a value written by the
/// saver reads back bit for bit. Throws `ContentError`
/// "<file>:<line>:<column>: malformed JSON: <what>", or naming the place where arrays and
/// objects nest deeper than `kMaxJsonDepth`, or saying that it holds more values than
/// `kMaxJsonValues`.
Json ParseJson(std::string_view text, const std::string& file);

/// 1-based line and column of byte `offset` (0-based) of `text`.
std::pair<size_t, size_t> LineColumn(std::string_view text, size_t offset);

/// A JSON value as an error message shows it: `the string "ten"`, `the number 3.5`, `an array`.
std::string DescribeValue(const Json& value);

/// A value of the writer's output tree.
struct Node {
  enum class Kind : uint8_t { Null, Bool, Int, Float, String, Array, Object };
  /// One key and its value (defined below: a member of a node holds a node).
  struct Member;

  Kind kind = Kind::Null;
  /// Written on one line with everything inside it (references, placement rows).
  bool compact = false;
  bool boolean = false;
  int64_t integer = 0;
  float number = 0.0f;
  std::string text;
  std::vector<Node> items;
  std::vector<Member> members;

  // Defined after `Member`: clang instantiates the vector's destructor at any use of a
  // Node inside this class, where `Member` is not complete yet.
  static Node Null();
  static Node Bool(bool b);
  static Node Int(int64_t i);
  static Node Float(float f);
  static Node String(std::string s);
  static Node Array(bool compactArray = false);
  static Node Object(bool compactObject = false);

  Node& Add(std::string key, Node value);
  Node& Push(Node value);
  /// Member `key` of an object, or null.
  const Node* Find(std::string_view key) const;

  /// Same value and layout (floats compare by value; -0 and 0 differ, as their texts do).
  friend bool operator==(const Node& a, const Node& b);
};

struct Node::Member {
  std::string first;
  Node second;
  friend bool operator==(const Member&, const Member&) = default;
};

inline Node Node::Null() { return Node{}; }
inline Node Node::Bool(bool b) {
  Node n;
  n.kind = Kind::Bool;
  n.boolean = b;
  return n;
}
inline Node Node::Int(int64_t i) {
  Node n;
  n.kind = Kind::Int;
  n.integer = i;
  return n;
}
inline Node Node::Float(float f) {
  Node n;
  n.kind = Kind::Float;
  n.number = f;
  return n;
}
inline Node Node::String(std::string s) {
  Node n;
  n.kind = Kind::String;
  n.text = std::move(s);
  return n;
}
inline Node Node::Array(bool compactArray) {
  Node n;
  n.kind = Kind::Array;
  n.compact = compactArray;
  return n;
}
inline Node Node::Object(bool compactObject) {
  Node n;
  n.kind = Kind::Object;
  n.compact = compactObject;
  return n;
}
inline Node& Node::Add(std::string key, Node value) {
  members.push_back(Member{std::move(key), std::move(value)});
  return members.back().second;
}
inline Node& Node::Push(Node value) {
  items.push_back(std::move(value));
  return items.back();
}

/// The text of `root`: two-space indentation, one member or element per line, arrays of
/// plain scalars and compact nodes on one line, a final newline. Throws
/// `std::invalid_argument` for a string that is not valid UTF-8.
std::string WriteJson(const Node& root);

/// Appends the shortest text that reads back as exactly `value` (finite values only).
void AppendFloat(std::string& out, float value);

/// Appends `text` as a JSON string literal; throws `std::invalid_argument` when it is not UTF-8.
void AppendString(std::string& out, std::string_view text);

}  // namespace platform::content_internal
