// stringgen INPUT.tsv OUTPUT.cpp: checks the readable string table and writes
// it as a C++ source in Windows-1252. Any fault in the table fails the build.
#include <vector>

#include "gen_common/gen_common.h"
#include "stringgen/string_source.h"

int main(int argc, char** argv)
{
    return gencommon::RunGenerator(argc, argv, "stringgen INPUT.tsv OUTPUT.cpp",
                                   [](std::string_view source, std::string& generated, std::string& error) {
                                       std::vector<stringgen::Entry> entries;
                                       if (!stringgen::ParseStringTable(source, entries, error))
                                           return false;
                                       generated = stringgen::GenerateTableSource(entries);
                                       return true;
                                   });
}
