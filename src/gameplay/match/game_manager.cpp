/*
 * Checks the match roster at the start, colours the players, and turns the final scores into a win
 * or a loss. OnStart logs problems and carries on; OnFinish later compares scores read at that
 * moment from the players' entities and raises one event on the Observer. The roster must be
 * filled before OnStart runs, and nothing here stores a score or a result.
 */
#include "gameplay/match/game_manager.h"

#include "core/observer.h"
#include "gameplay/player/score_visuals.h"
#include "platform/log/log.h"

#include <stdexcept>

namespace GameCore {

SHEARBALL_COMPONENT(GameCore::GameManager)

int32_t PlayerData::GetScore() const { return _playerEntity->GetComponent<Player::PlayerScore>().GetScore(); }

void PlayerData::SetColors() const { _playerEntity->GetComponent<Player::PlayerVisual>().SetRenderers(_color); }

void PlayerData::VisitFields(platform::FieldVisitor& v) {
  v.Field("_playerEntity", _playerEntity);
  v.Field("_color", _color);
  v.Field("_isMainPlayer", _isMainPlayer);
  v.Field("_name", _name);
}

void GameManager::OnStart() {
  // A roster that cannot decide a result is refused now, not when the clock runs out: the
  // match would be played for nothing (and a tool checking the scene would not notice).
  bool human = false;
  for (const PlayerData& p : _playersDatas) human = human || p.IsMainPlayer();
  if (!human) {
    platform::log::Error("GameManager on '{}': the roster {}; no result can be decided",
                         GetSceneObject().GetName().View(),
                         _playersDatas.empty() ? "is empty (_playersDatas)" : "marks no player as the human (_isMainPlayer)");
  }
  if (!Templates::Observer::Exists()) {
    platform::log::Error("GameManager on '{}': the scene has no event hub (Templates.Observer); the match never starts "
                         "and no result can be raised",
                         GetSceneObject().GetName().View());
  }
  // Gaps are reported by index so that each bad entry can be found; the colouring loop below skips
  // them.
  for (size_t i = 0; i < _playersDatas.size(); ++i) {
    if (!_playersDatas[i]._playerEntity) {
      platform::log::Error("GameManager on '{}': _playersDatas[{}] names no player entity (_playerEntity)",
                           GetSceneObject().GetName().View(), i);
    }
  }
  for (const PlayerData& p : _playersDatas)
    if (p._playerEntity) p.SetColors();
}

void GameManager::OnFinish() {
  const PlayerData* human = nullptr;
  // The first marked entry is the human; further marked entries are scored as rivals below.
  for (const PlayerData& p : _playersDatas)
    if (p.IsMainPlayer()) {
      human = &p;
      break;
    }
  if (!human) {
    throw std::logic_error("GameManager on '" + GetSceneObject().GetName().Str() +
                           "': the roster marks no player as the human (_isMainPlayer); no result can be decided");
  }
  const int32_t humanScore = human->GetScore();
  // Starts as won, so a human without rivals wins. One rival level with the human is enough to
  // lose: 12 against 9 and 12 is a loss, 12 against 9 and 11 a win.
  bool won = true;
  for (const PlayerData& p : _playersDatas)
    if (&p != human) won = won && p.GetScore() < humanScore;
  if (won) {
    Templates::Observer::Instance().CallOnWinLevel();
  } else {
    Templates::Observer::Instance().CallOnLoseLevel();
  }
}

void GameManager::VisitFields(platform::FieldVisitor& v) { platform::VisitList(v, "_playersDatas", _playersDatas); }

}  // namespace GameCore
