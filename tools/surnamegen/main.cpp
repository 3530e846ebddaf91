// surnamegen INPUT.tsv OUTPUT.cpp: checks the surname and rank table and
// writes it as a C++ source in Windows-1252. Any fault in the table fails the
// build.
#include "gen_common/gen_common.h"
#include "surnamegen/surname_source.h"

int main(int argc, char** argv)
{
    return gencommon::RunGenerator(argc, argv, "surnamegen INPUT.tsv OUTPUT.cpp",
                                   [](std::string_view source, std::string& generated, std::string& error) {
                                       surnamegen::SurnameTable table;
                                       if (!surnamegen::ParseSurnameTable(source, table, error))
                                           return false;
                                       generated = surnamegen::GenerateSurnameSource(table);
                                       return true;
                                   });
}
