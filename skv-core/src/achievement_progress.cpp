#include "skv/core/achievement_progress.h"

namespace skv {

JsonResult<AchievementProgress> deserialize_achievement_progress(const JsonValue& value) {
    return JsonKind<AchievementProgress>::read(value);
}

JsonResult<AchievementProgress> deserialize_achievement_progress(JsonTextReader& reader) {
    return JsonKind<AchievementProgress>::read(reader);
}

}  // namespace skv
