#pragma once
/// The pooler's own scene-wide single-instance base. It behaves exactly like
/// `Templates::Singleton<T>` (same lookup, same messages) but keeps the pooler free of the
/// game's namespaces:
///
///     class ObjectPooler : public ObjectPoolerSingleton::PoolerSingleton<ObjectPooler> { ... };
///     ObjectPooler::Instance().SpawnObject("CoinUI");
///
/// `Instance()` returns the stored instance while it exists; otherwise it finds every
/// active T in the loaded scenes, logs an error when there are several, fails with
/// `Templates::SingletonNotFoundError` when there is none, and keeps the first found.

#include "core/singleton.h"

namespace ObjectPoolerSingleton {

template <class T>
class PoolerSingleton : public platform::Component {
 public:
  static T& Instance() {
    platform::Runtime* runtime = platform::Runtime::Current();
    T* stored = _instance.Get();
    if (stored && stored->GetRuntime() == runtime) return *stored;
    std::vector<platform::Component*> found;
    if (runtime)
      for (T* t : runtime->FindAllActive<T>()) found.push_back(t);
    T* chosen = static_cast<T*>(Templates::detail::ChooseSingleton(found, platform::DottedTypeName(typeid(T))));
    _instance = chosen;
    return *chosen;
  }

  /// True when a lookup would find an instance; runs no lookup and logs nothing.
  static bool Exists() {
    platform::Runtime* runtime = platform::Runtime::Current();
    T* stored = _instance.Get();
    if (stored && stored->GetRuntime() == runtime) return true;
    return runtime && !runtime->FindAllActive<T>().empty();
  }

 protected:
  PoolerSingleton() = default;
  PoolerSingleton(const PoolerSingleton& other) = default;

 private:
  static thread_local platform::Ref<T> _instance;
};

template <class T>
thread_local platform::Ref<T> PoolerSingleton<T>::_instance;

}  // namespace ObjectPoolerSingleton
