/*
 * Maps pools, groups and group members to the field names of their content files, and adds up a
 * group's weights so that a weighted draw knows its range.
 */
#include "pooling/pool.h"

#include "platform/log/log.h"

#include <limits>

namespace ObjectPooling {

SHEARBALL_DATA_ASSET(ObjectPooling::Pool)
SHEARBALL_DATA_ASSET(ObjectPooling::PoolGroup)

void Pool::VisitFields(platform::FieldVisitor& v) {
  // These strings are the keys in the content files, so renaming one breaks existing assets, while
  // the members themselves can be renamed freely.
  v.Field("template", templateObject);
  v.Field("nameAsTag", nameAsTag);
  v.Field("poolTag", poolTag);
  v.Field("autoReturn", autoReturn);
  v.Field("autoReturnDelay", autoReturnDelay);
}

void WeightedPool::VisitFields(platform::FieldVisitor& v) {
  v.Field("weight", weight);
  v.Field("pool", pool);
}

void PoolGroup::CalculateTotalWeight() {
  // The draw takes a number from 0 to the total inclusive, so the total must stay one
  // below the largest 32-bit value.
  constexpr int64_t kLargest = std::numeric_limits<int32_t>::max() - 1;
  // Summed in 64 bits so that large weights cannot wrap before the cap: two of 2,000,000,000 give
  // 4,000,000,000, which is then stored as 2,147,483,646.
  int64_t sum = 0;
  for (size_t i = 0; i < poolsInGroup.size(); ++i) {
    const int32_t w = poolsInGroup[i].weight;
    if (w < 0)
      platform::log::Error("Pool group '{}' ({}): member {} has the weight {}; weights must be 0 or more", groupTag,
                           ContentPath(), i, w);
    sum += w;
  }
  if (sum > kLargest) {
    platform::log::Error("Pool group '{}' ({}): the weights add up to {}, more than a draw can reach; {} is used",
                         groupTag, ContentPath(), sum, kLargest);
    sum = kLargest;
  }
  totalWeight = static_cast<int32_t>(sum);
}

void PoolGroup::VisitFields(platform::FieldVisitor& v) {
  v.Field("groupTag", groupTag);
  platform::VisitList(v, "poolsInGroup", poolsInGroup);
}

}  // namespace ObjectPooling
