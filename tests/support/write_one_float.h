#pragma once
// A field visitor that writes one float field the way a scene loader would and only reads
// every other field: for tests of what a loaded value does to a component.

#include "platform/serialization/fields.h"

#include <string>
#include <string_view>

namespace testing_support {

class WriteOneFloat final : public platform::FieldVisitor {
 public:
  WriteOneFloat(std::string name, float value) : name_(std::move(name)), value_(value) {}
  void Field(std::string_view name, float& value) override {
    if (name == name_) value = value_;
  }
  void Field(std::string_view, bool&) override {}
  void Field(std::string_view, int32_t&) override {}
  void Field(std::string_view, std::string&) override {}
  void Field(std::string_view, platform::Vector2&) override {}
  void Field(std::string_view, platform::Vector3&) override {}
  void Field(std::string_view, platform::Quaternion&) override {}
  void Field(std::string_view, platform::Color&) override {}
  void Field(std::string_view, platform::RefField) override {}
  void Field(std::string_view, platform::AssetPath&) override {}
  void Field(std::string_view, platform::AssetField) override {}
  bool BeginList(std::string_view, size_t&) override { return false; }
  void EndList() override {}
  bool BeginRecord(std::string_view) override { return false; }
  void EndRecord() override {}

 private:
  std::string name_;
  float value_;
};

}  // namespace testing_support
