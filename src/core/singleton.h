#pragma once
/// Scene-wide services: `T::Instance()` finds the single active instance of T in the
/// loaded scenes on first use and keeps it until it is destroyed (a scene change).
///
///     class Observer : public Singleton<Observer> { ... };
///     Observer::Instance().CallOnWinLevel();
///
/// A service never registers itself; the lookup runs on the first access after the
/// stored instance is gone. Main thread only (the stored instance is per thread, like
/// the runtimes that own the scenes).

#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scene_object.h"

#include <stdexcept>
#include <string>

namespace Templates {

/// Raised by `Instance()` when the loaded scenes hold no active instance.
class SingletonNotFoundError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace detail {
/// Logs and checks one lookup's result; returns the instance to keep (the first found).
platform::Component* ChooseSingleton(const std::vector<platform::Component*>& found, const std::string& typeName);
}  // namespace detail

template <class T>
class Singleton : public platform::Component {
 public:
  /// The service; runs the lookup when none is stored. Throws `SingletonNotFoundError`
  /// ("В сцене не найдено синглтона " + T's full type name) when there is none.
  static T& Instance() {
    platform::Runtime* runtime = platform::Runtime::Current();
    T* stored = _instance.Get();
    if (stored && stored->GetRuntime() == runtime) return *stored;
    return Search(runtime);
  }

  /// True when a lookup would find an instance (or one is stored); runs no lookup and
  /// writes nothing to the log.
  static bool Exists() {
    platform::Runtime* runtime = platform::Runtime::Current();
    T* stored = _instance.Get();
    if (stored && stored->GetRuntime() == runtime) return true;
    return runtime && !runtime->FindAllActive<T>().empty();
  }

 protected:
  Singleton() = default;
  Singleton(const Singleton& other) = default;

 private:
  static T& Search(platform::Runtime* runtime) {
    const std::string name = platform::DottedTypeName(typeid(T));
    std::vector<platform::Component*> found;
    if (runtime)
      for (T* t : runtime->FindAllActive<T>()) found.push_back(t);
    T* chosen = static_cast<T*>(detail::ChooseSingleton(found, name));
    _instance = chosen;
    return *chosen;
  }

  static thread_local platform::Ref<T> _instance;
};

template <class T>
thread_local platform::Ref<T> Singleton<T>::_instance;

}  // namespace Templates
