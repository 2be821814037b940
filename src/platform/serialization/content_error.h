#pragma once
/// The one error type of content loading and saving.

#include <stdexcept>
#include <string>

namespace platform {

/// A content file that cannot be loaded or a scene that cannot be saved. The message is
/// one line that names the file (relative to the content root) and, where they apply, the
/// object path, the component, the field and the line:column of a JSON syntax error:
///
///     scenes/level_2.json: object 'Hairs/HairUnit', component GameCore.Hairs.HairSlice,
///     field '_countScore': expected an integer, found the string "ten"
///
/// A problem inside a file loaded for another one (a template or an asset that a field
/// names) ends with "; referenced from <the referring place>".
class ContentError : public std::runtime_error {
 public:
  ContentError(const std::string& message, std::string file) : std::runtime_error(message), file_(std::move(file)) {}

  /// The content file the problem is in (relative to the content root).
  const std::string& File() const { return file_; }

 private:
  std::string file_;
};

}  // namespace platform
