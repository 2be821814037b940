#pragma once
// A component that writes every lifecycle moment it receives into a shared journal.

#include "platform/scene/scene_object.h"

#include <string>
#include <vector>

namespace testing_support {

using Journal = std::vector<std::string>;

class Recorder : public platform::Component {
 public:
  Recorder() = default;
  Recorder(Journal* journal, std::string label) : journal_(journal), label_(std::move(label)) {}

  void OnCreated() override { Note("OnCreated"); }
  void OnEnabled() override { Note("OnEnabled"); }
  void OnStart() override { Note("OnStart"); }
  void OnUpdate() override { Note("OnUpdate"); }
  void OnLateUpdate() override { Note("OnLateUpdate"); }
  void OnPhysicsStep() override { Note("OnPhysicsStep"); }
  void OnTriggerEnter(platform::Collider&) override { Note("OnTriggerEnter"); }
  void OnDisabled() override { Note("OnDisabled"); }
  void OnDestroyed() override { Note("OnDestroyed"); }

  void Note(const std::string& what) {
    if (journal_) journal_->push_back(label_ + ":" + what);
  }

  Journal* journal_ = nullptr;
  std::string label_;
};

/// Entries of `journal` that end with `suffix`, in order.
inline Journal Only(const Journal& journal, const std::string& suffix) {
  Journal out;
  for (const auto& e : journal)
    if (e.size() >= suffix.size() && e.compare(e.size() - suffix.size(), suffix.size(), suffix) == 0) out.push_back(e);
  return out;
}

/// `journal` without the entries that end with `suffix` (physics steps depend on frame lengths).
inline Journal Without(const Journal& journal, const std::string& suffix) {
  Journal out;
  for (const auto& e : journal)
    if (!(e.size() >= suffix.size() && e.compare(e.size() - suffix.size(), suffix.size(), suffix) == 0)) out.push_back(e);
  return out;
}

}  // namespace testing_support
