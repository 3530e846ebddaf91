#pragma once
#include <cstddef>
#include <cstdint>

// The database block packed from data/db/ at build time (generated source).
extern const uint8_t kGameDatabaseBlock[];
extern const size_t kGameDatabaseBlockSize;
