#pragma once
/// The live score board: one row per roster entry, ranked by score every frame, rows
/// gliding to their slots, a crown on the leader.

#include "gameplay/match/game_manager.h"
#include "platform/scene/component.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

#include <vector>

namespace GameCore::UI {

class ScorePanelElement : public platform::Component {
 public:
  void SetElement(const PlayerData& playerData) { _playerData = playerData; }
  /// Target slot; with `forsed` the row is put there at once.
  void SetPosition(const platform::Vector3& position, bool forsed);
  void SetCrown(bool isActive);
  void SetText();
  int32_t GetScore() const { return _playerData.GetScore(); }
  const PlayerData& Data() const { return _playerData; }
  const platform::Vector3& TargetPosition() const { return _targetPosition; }

  void OnUpdate() override;
  void VisitFields(platform::FieldVisitor& v) override;

  platform::Ref<platform::ui::Text> _text;
  platform::Ref<platform::ui::Image> _crown;
  platform::Ref<platform::ui::RectTransform> _panel;
  float _speedChangePos = 4.0f;

 private:
  void LerpPosition();
  platform::Vector3 _targetPosition{0.0f};
  PlayerData _playerData;
};

class ScorePanel : public platform::Component {
 public:
  void OnStart() override { CreatePanels(); }
  void OnUpdate() override { SetPanels(); }
  void VisitFields(platform::FieldVisitor& v) override;

  const std::vector<platform::Ref<ScorePanelElement>>& Rows() const { return _scorePanelElements; }

  platform::Ref<platform::SceneObject> _rowTemplate;
  platform::Vector3 _topPos{180.0f, -50.0f, 0.0f};
  int32_t _heightElem = 80;

 private:
  void CreatePanels();
  void SetPanels();
  std::vector<platform::Ref<ScorePanelElement>> _scorePanelElements;
};

}  // namespace GameCore::UI
