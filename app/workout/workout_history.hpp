#pragma once

#include <string_view>

#include "engine/core/runtime.hpp"

namespace app {

// Adds a finished workout of `exercise` lasting `totalSeconds` to the store's history, dated by
// the runtime's wall clock; the frame's commit makes it durable with the unlock it earned.
void RecordFinishedWorkout(engine::Runtime& runtime, std::string_view exercise, float totalSeconds);

}  // namespace app
