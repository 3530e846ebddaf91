#pragma once
#include <cstdint>

class FileStream;
class HandleList;
class Unit;

// A new unit of a kind, set up from its type: for infantry and vehicles a is
// the type index, b the force code, c the experience; an aircraft takes b and
// c. A kind above 3 makes infantry. Null for the kinds not built.
Unit* CreateUnitOfKind(int32_t kind, int32_t a, int32_t b, int32_t c);

// An empty unit of a kind, for a stream to fill; null for a kind without a
// class.
Unit* MakeEmptyUnit(int32_t kind);

// Reads the kind byte and a unit of that kind. A kind outside 0..3 reads
// nothing more and gives null; so does a unit whose read failed the stream
// (the half-read unit is deleted).
Unit* CreateUnitFromStream(FileStream& stream);

// Appends count units read as above to the list; the first that cannot be
// read fails the stream and gives false.
bool ReadUnitList(FileStream& stream, HandleList& list, int32_t count);
