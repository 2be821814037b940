#pragma once
/// The pooler's scene-wide single-instance base: the name the pooler's code spells, over
/// `Templates::Singleton<T>` (core/singleton.h), whose lookup and messages it keeps:
///
///     class ObjectPooler : public ObjectPoolerSingleton::PoolerSingleton<ObjectPooler> { ... };
///     ObjectPooler::Instance().SpawnObject("CoinUI");
///
/// `Instance()` returns the stored instance while it exists; otherwise it finds every
/// active T in the loaded scenes, logs an error when there are several, fails with
/// `Templates::SingletonNotFoundError` when there is none, and keeps the first found.
/// `Exists()` tells whether a lookup would find one, without running it.

#include "core/singleton.h"

namespace ObjectPoolerSingleton {

template <class T>
class PoolerSingleton : public Templates::Singleton<T> {
 protected:
  PoolerSingleton() = default;
  PoolerSingleton(const PoolerSingleton& other) = default;
};

}  // namespace ObjectPoolerSingleton
