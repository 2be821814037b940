/*
 * Settles a singleton lookup outside the template: `Search` gathers the active instances as plain
 * component pointers, and the one chosen here is cast back to T and stored. Finding none raises an
 * exception; finding several is logged as an error, yet the lookup still succeeds.
 */
#include "core/singleton.h"

#include <fmt/format.h>

namespace Templates::detail {

platform::Component* ChooseSingleton(const std::vector<platform::Component*>& found, const std::string& typeName) {
  if (found.empty()) throw SingletonNotFoundError("В сцене не найдено синглтона " + typeName);
  if (found.size() > 1) {
    platform::log::Error("В сцене найдено несколько синглтонов.");
    // The fixed line names nothing; which instances, and where, go on a line of their own.
    std::string places;
    // Lists at most four places, so six instances give four of them and then "; and 2 more".
    for (size_t i = 0; i < found.size() && i < 4; ++i) places += fmt::format("; {}", platform::DescribePlace(*found[i]));
    if (found.size() > 4) places += fmt::format("; and {} more", found.size() - 4);
    platform::log::Error("  {} has {} active instances, the first is used{}", typeName, found.size(), places);
  }
  platform::Component* first = found.front();
  platform::log::Info("{}: на объекте «{}» этот компонент назначен синглтоном {}.", typeName,
                      first->GetSceneObject().GetName().View(), typeName);
  return first;
}

}  // namespace Templates::detail
