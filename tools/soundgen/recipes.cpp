/*
 * Looks up a sound's parameters by name and maps recipe names to the functions that render them.
 */
#include "recipes.h"

#include <cstdlib>

#include "voices.h"

double Params::Number(const std::string& name, double fallback) const
{
    auto it = values.find(name);
    if (it == values.end())
        return fallback;
    // Text that isn't a number yields 0, not the fallback, which covers missing names only.
    return std::strtod(it->second.c_str(), nullptr);
}

std::string Params::Text(const std::string& name, const std::string& fallback) const
{
    auto it = values.find(name);
    return it == values.end() ? fallback : it->second;
}

Recipe FindRecipe(std::string_view name)
{
    struct Entry {
        std::string_view name;
        Recipe recipe;
    };
    // A new recipe needs a row here as well as its declaration in recipes.h. Names match exactly,
    // including case.
    static const Entry kRecipes[] = {
        {"click", Click},       {"chime", Chime},         {"telegraph", Telegraph}, {"bugle", Bugle},
        {"march", March},       {"shot", Shot},           {"burst", Burst},         {"gun", Gun},
        {"explosion", Explosion}, {"whistle", Whistle},   {"collapse", Collapse},   {"engine", Engine},
        {"bog", Bog},           {"fire", Fire},           {"aircraft", Aircraft},   {"clang", Clang},
        {"ricochet", Ricochet}, {"hatch", Hatch},     {"ambience", Ambience}, {"voice", Voice},
        {"finale", Finale},
    };
    for (const Entry& e : kRecipes) {
        if (e.name == name)
            return e.recipe;
    }
    // main tests for this and stops with an error.
    return nullptr;
}
