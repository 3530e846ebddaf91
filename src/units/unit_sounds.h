#pragma once
// What units say: the call-out numbers of their shouts.
#include <cstdint>
#include <vector>

// Every sound number a unit's shout can pick, ascending.
std::vector<int32_t> ShoutSoundNumbers();
