#pragma once
#include <memory>

#include "platform/backend.h"

namespace platform {

// The SDL backend, for the game binary; this header keeps SDL's own out of
// the files that choose the backend.
std::unique_ptr<Backend> CreateSdlBackend();

}  // namespace platform
