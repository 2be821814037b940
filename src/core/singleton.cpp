#include "core/singleton.h"

#include <fmt/format.h>

namespace Templates::detail {

platform::Component* ChooseSingleton(const std::vector<platform::Component*>& found, const std::string& typeName) {
  if (found.empty()) throw SingletonNotFoundError("В сцене не найдено синглтона " + typeName);
  if (found.size() > 1) platform::log::Error("В сцене найдено несколько синглтонов.");
  platform::Component* first = found.front();
  platform::log::Info("{}: на объекте «{}» этот компонент назначен синглтоном {}.", typeName,
                      first->GetSceneObject().GetName().View(), typeName);
  return first;
}

}  // namespace Templates::detail
