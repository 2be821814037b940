/*
 * Clones a row template for each roster entry on start, then re-sorts the rows and hands out slots
 * on every update. The panel writes only a target into a row after the first placement; the row's
 * own update closes part of the gap to it and rewrites the label. That split lets ranking change
 * at once while the picture follows smoothly.
 */
#include "gameplay/match/score_panel.h"

#include "platform/runtime/runtime.h"

#include <algorithm>
#include <fmt/format.h>
#include <stdexcept>

namespace GameCore::UI {

SHEARBALL_COMPONENT(GameCore::UI::ScorePanelElement)
SHEARBALL_COMPONENT(GameCore::UI::ScorePanel)

// ---- ScorePanelElement --------------------------------------------------------------

void ScorePanelElement::SetPosition(const platform::Vector3& position, bool forsed) {
  _targetPosition = position;
  // Without the flag only the target changes and LerpPosition carries the row there over the next
  // frames.
  if (forsed) _panel->SetAnchoredPosition({position.x, position.y});
}

void ScorePanelElement::SetCrown(bool isActive) { _crown->GetSceneObject().SetActive(isActive); }

void ScorePanelElement::SetText() {
  // Formatted on the stack and assigned into the label's own buffer: no allocation per frame.
  fmt::memory_buffer line;
  fmt::format_to(std::back_inserter(line), "{}: {}", _playerData.Name(), _playerData.GetScore());
  _text->text.assign(line.data(), line.size());
}

void ScorePanelElement::LerpPosition() {
  // The share of the remaining gap closed this frame: speed 4 at 0.02 s gives 0.08, so the row
  // slows as it nears its slot. A long frame of 0.3 s would give 1.2; the clamp makes it 1, so the
  // row lands on the slot instead of overshooting.
  const float t = platform::Clamp01(_speedChangePos * GetRuntime()->Time().deltaTime);
  const platform::Vector2 at = _panel->AnchoredPosition();
  const platform::Vector2 target(_targetPosition.x, _targetPosition.y);
  _panel->SetAnchoredPosition(at + (target - at) * t);
}

void ScorePanelElement::OnUpdate() {
  LerpPosition();
  SetText();
}

void ScorePanelElement::VisitFields(platform::FieldVisitor& v) {
  v.Field("_text", _text);
  v.Field("_crown", _crown);
  v.Field("_panel", _panel);
  v.Field("_speedChangePos", _speedChangePos, platform::Range{0.0f, 1000.0f});
}

// ---- ScorePanel ---------------------------------------------------------------------

void ScorePanel::CreatePanels() {
  const std::vector<PlayerData> roster = GameManager::Instance().GetPlayersDatas();
  // Slots run downwards from the top: with y = -50 and a height of 80 the rows sit at -50, -130
  // and -210. SetPanels walks the same slots, so both loops must step alike.
  platform::Vector3 slot = _topPos;
  for (const PlayerData& entry : roster) {
    platform::SceneObject& row = GetRuntime()->Instantiate(*_rowTemplate, &GetTransform());
    auto* element = row.GetComponent<ScorePanelElement>();
    if (!element) {
      throw std::logic_error("ScorePanel on '" + GetSceneObject().GetName().Str() + "': the row template '" +
                             _rowTemplate->GetName().Str() + "' has no ScorePanelElement");
    }
    element->SetElement(entry);
    // Forced, so that a new row starts in its slot instead of gliding in from the template's
    // place.
    element->SetPosition(slot, true);
    element->SetCrown(false);
    _scorePanelElements.emplace_back(element);
    slot.y -= static_cast<float>(_heightElem);
  }
}

void ScorePanel::SetPanels() {
  // Stable: equal scores keep their current order, so tied rows never swap. An insertion
  // sort in place: a board has a handful of rows, and std::stable_sort would take a
  // buffer from the heap every frame.
  auto& rows = _scorePanelElements;
  for (size_t i = 1; i < rows.size(); ++i) {
    // Moves a row up only past strictly lower scores. Scores 3, 5, 5 become 5, 3, 5 and then 5, 5,
    // 3, where the second 5 stops behind the first.
    for (size_t j = i; j > 0 && rows[j]->GetScore() > rows[j - 1]->GetScore(); --j) std::swap(rows[j], rows[j - 1]);
  }
  platform::Vector3 slot = _topPos;
  for (size_t i = 0; i < _scorePanelElements.size(); ++i) {
    ScorePanelElement& row = *_scorePanelElements[i];
    row.SetPosition(slot, false);
    // Set on every row each frame, so the crown leaves the old leader by itself; among tied
    // leaders the row already in front wears it.
    row.SetCrown(i == 0);
    slot.y -= static_cast<float>(_heightElem);
  }
}

void ScorePanel::VisitFields(platform::FieldVisitor& v) {
  v.Field("_rowTemplate", _rowTemplate);
  v.Field("_topPos", _topPos, platform::Range{-100000.0f, 100000.0f});
  v.Field("_heightElem", _heightElem, platform::Range{-100000, 100000});
}

}  // namespace GameCore::UI
