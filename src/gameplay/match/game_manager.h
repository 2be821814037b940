#pragma once
/// The match roster and its result: who plays, in which colour, and whether the human
/// won (strictly more points than every rival) when the clock asks.

#include "core/entity_system/entity.h"
#include "core/singleton.h"
#include "platform/math/math.h"

#include <string>
#include <vector>

namespace GameCore {

/// One roster entry.
struct PlayerData {
  platform::Ref<Templates::EntitySystem::Entity> _playerEntity;
  platform::Color _color = platform::Color::White();
  bool _isMainPlayer = false;
  std::string _name;

  const platform::Color& Color() const { return _color; }
  bool IsMainPlayer() const { return _isMainPlayer; }
  const std::string& Name() const { return _name; }
  /// Points of the entity's `PlayerScore`.
  int32_t GetScore() const;
  /// Puts `_color` on the entity's `PlayerVisual` renderers.
  void SetColors() const;

  void VisitFields(platform::FieldVisitor& v);
};

class GameManager : public Templates::Singleton<GameManager> {
 public:
  /// A copy of the roster, in roster order.
  std::vector<PlayerData> GetPlayersDatas() const { return _playersDatas; }
  /// Decides the result and raises it on the event hub (once per match).
  void OnFinish();

  void OnStart() override;
  void VisitFields(platform::FieldVisitor& v) override;

  std::vector<PlayerData> _playersDatas;
};

}  // namespace GameCore
