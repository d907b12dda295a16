#pragma once

#include "engine/core/runtime.hpp"

namespace app {

// What both timers' Desbloqueo do: reload the progress record of the shared DataCtrl from the
// store, so it sees unlock flags written straight to the store, then congratulate in the log.
void ReloadProgressAndCongratulate(engine::Runtime& runtime);

}  // namespace app
