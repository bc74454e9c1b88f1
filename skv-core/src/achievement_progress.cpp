/*
 * Reads an achievement progress record from a parsed JSON value or straight from JSON text,
 * handing both forms to the same JsonKind reader.
 */
#include "skv/core/achievement_progress.h"

#include "skv/core/achievement_progress_json.h"
#include "skv/core/json_text_reader.h"

namespace skv {

JsonResult<AchievementProgress> deserialize_achievement_progress(const JsonValue& value) {
    return JsonKind<AchievementProgress>::read(value);
}

JsonResult<AchievementProgress> deserialize_achievement_progress(JsonTextReader& reader) {
    return JsonKind<AchievementProgress>::read(reader);
}

}  // namespace skv
