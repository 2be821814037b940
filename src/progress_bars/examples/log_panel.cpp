/*
 * Puts log messages on screen by acting as a log sink between enabling and disabling. Write is the
 * entry point: Format picks the text and its colour, Wrap splits that text to the label width, and
 * Push scrolls each piece in from the bottom. Format and Wrap are static and touch no panel state,
 * so of these steps only Push changes the labels.
 */
#include "progress_bars/examples/log_panel.h"

#include "platform/scene/scene_object.h"

namespace ProgressBars::Examples {

SHEARBALL_COMPONENT(ProgressBars::Examples::ExampleLogPanel)

namespace {

// The match is exact and case-sensitive. A name outside the table gives `fallback`, so an unknown
// tag keeps the colour of the log level.
platform::Color TagColor(std::string_view name, platform::Color fallback) {
  struct Named {
    std::string_view name;
    platform::Color color;
  };
  static constexpr Named kColors[] = {
      {"green", platform::Color::FromBytes(110, 230, 120)}, {"red", platform::Color::FromBytes(255, 110, 100)},
      {"yellow", platform::Color::FromBytes(255, 225, 90)}, {"blue", platform::Color::FromBytes(120, 170, 255)},
      {"white", platform::Color::White()},
  };
  for (const Named& n : kColors)
    if (n.name == name) return n.color;
  return fallback;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

ExampleLogPanel::~ExampleLogPanel() {
  // Covers destruction while still attached, so that the log is not left holding a dead sink.
  if (attached_) platform::log::Detach(*this);
}

void ExampleLogPanel::VisitFields(platform::FieldVisitor& v) {
  platform::VisitList(v, "lines", lines);
  v.Field("maxCharacters", maxCharacters);
}

void ExampleLogPanel::OnCreated() {
  if (maxCharacters >= 10 && maxCharacters <= 400) return;
  platform::log::Error("{} on '{}': maxCharacters {} is not from 10 to 400; 56 is used", Type().name,
                       GetSceneObject().GetName().Str(), maxCharacters);
  maxCharacters = 56;
}

void ExampleLogPanel::OnEnabled() {
  // `attached_` keeps Attach and Detach paired even if enabling is repeated.
  if (attached_) return;
  platform::log::Attach(*this);
  attached_ = true;
}

void ExampleLogPanel::OnDisabled() {
  if (!attached_) return;
  platform::log::Detach(*this);
  attached_ = false;
}

ExampleLogPanel::Shown ExampleLogPanel::Format(platform::log::Level level, std::string_view text) {
  using platform::log::Level;
  platform::Color color = level == Level::Error     ? platform::Color::FromBytes(255, 110, 100)
                          : level == Level::Warning ? platform::Color::FromBytes(255, 170, 70)
                                                    : platform::Color{0.85f, 0.87f, 0.92f, 1.0f};
  text = text.substr(0, text.find('\n'));
  constexpr std::string_view kOpen = "<color=", kClose = "</color>";
  if (const size_t open = text.find(kOpen); open != std::string_view::npos) {
    // The opening mark contains no '>', so nameEnd is at least open + 7 and the length below
    // cannot underflow. For a green tag at the start of the row it is 12 - 0 - 7 = 5.
    const size_t nameEnd = text.find('>', open);
    if (nameEnd != std::string_view::npos) {
      color = TagColor(text.substr(open + kOpen.size(), nameEnd - open - kOpen.size()), color);
      // Text before the first tag and after its closing tag is dropped; with no closing tag, the
      // rest of the row is kept.
      std::string_view inner = text.substr(nameEnd + 1);
      if (const size_t close = inner.find(kClose); close != std::string_view::npos) inner = inner.substr(0, close);
      return {std::string(Trim(inner)), color};
    }
  }
  return {std::string(Trim(text)), color};
}

// `width` must be at least 1, or a cut would never shorten the text. Empty text still gives one
// empty row.
std::vector<std::string> ExampleLogPanel::Wrap(std::string_view text, size_t width) {
  std::vector<std::string> rows;
  while (text.size() > width) {
    // The space may stand at index `width` itself, which leaves a row of exactly `width`
    // characters. With width 10, "hello big world" is cut at 9 into "hello big" and "world".
    size_t cut = text.rfind(' ', width);
    if (cut == std::string_view::npos || cut == 0) cut = width;  // one long word: split it
    rows.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  if (!text.empty() || rows.empty()) rows.emplace_back(text);
  return rows;
}

void ExampleLogPanel::Write(platform::log::Level level, std::string_view text) {
  const Shown shown = Format(level, text);
  for (const std::string& row : Wrap(shown.text, static_cast<size_t>(maxCharacters))) Push(row, shown.color);
}

void ExampleLogPanel::Push(const std::string& row, platform::Color color) {
  if (lines.empty()) return;
  // Scroll up by one: each label takes the text of the one below it.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    platform::ui::Text* to = lines[i].Get();
    const platform::ui::Text* from = lines[i + 1].Get();
    // A missing label breaks the chain here: the label above it keeps its old text.
    if (!to || !from) continue;
    to->text = from->text;
    to->color = from->color;
  }
  if (platform::ui::Text* last = lines.back().Get()) {
    last->text = row;
    last->color = color;
  }
}

}  // namespace ProgressBars::Examples
