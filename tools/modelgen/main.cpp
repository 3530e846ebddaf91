// modelgen OUT_DIR CONTRACT...: builds each contract's model with its recipe,
// checks it and writes one builder source per contract plus a table of facts
// the viewer and the tests check against. Fails with file, line and reason.
// modelgen --figures OUT_DIR FIGURE_CONTRACT: the figure part tables.
// modelgen --facts TABLE COUNT OUT_DIR CONTRACT...: vehicle builders whose
// facts go into a table of another name (the tests' own contracts).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "contract.h"
#include "emit.h"
#include "figure_parts.h"
#include "fit.h"
#include "recipes.h"
#include "validate.h"

namespace {

bool WriteIfChanged(const std::filesystem::path& path, const std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::ostringstream old;
        old << in.rdbuf();
        if (old.str() == text)
            return true;
    }
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: modelgen OUT_DIR CONTRACT... | modelgen --figures OUT_DIR FIGURE_CONTRACT\n";
        return 2;
    }
    if (std::string(argv[1]) == "--figures") {
        std::string source, header, error;
        if (argc != 4 || !modelgen::MakeFigureTables(argv[3], &source, &header, &error)) {
            std::cerr << (error.empty() ? "usage: modelgen --figures OUT_DIR FIGURE_CONTRACT" : error) << "\n";
            return 1;
        }
        const std::filesystem::path dir = argv[2];
        std::filesystem::create_directories(dir);
        return WriteIfChanged(dir / "figure_tables.cpp", source) && WriteIfChanged(dir / "figure_tables.h", header) ? 0 : 1;
    }
    std::string factsName = "kVehicleModelFacts", countName = "kVehicleModelFactCount";
    if (std::string(argv[1]) == "--facts") {
        if (argc < 6) {
            std::cerr << "usage: modelgen --facts TABLE COUNT OUT_DIR CONTRACT...\n";
            return 2;
        }
        factsName = argv[2];
        countName = argv[3];
        argv += 3;
        argc -= 3;
    }
    const std::filesystem::path outDir = argv[1];
    std::filesystem::create_directories(outDir);
    std::ostringstream facts, vehicleFacts;
    facts << "// Made by modelgen; do not edit.\n#include \"models/weapon_models.h\"\n\n"
             "const WeaponModelFacts kWeaponModelFacts[kWeaponBuilderCount] = {\n";
    vehicleFacts << "// Made by modelgen; do not edit.\n#include \"models/vehicle_models.h\"\n\n";
    std::ostringstream vehicleRows;
    int weapons = 0, vehicles = 0;
    bool ok = true;
    for (int i = 2; i < argc; ++i) {
        modelgen::Contract contract;
        std::string error;
        if (!modelgen::ReadContract(argv[i], &contract, &error)) {
            std::cerr << error << "\n";
            ok = false;
            continue;
        }
        // The builder's own recipe; the generic one stands in, marked, where there is none.
        modelgen::Model model;
        const bool real = contract.vehicle ? modelgen::RealVehicleRecipe(contract, &model, &error)
                                           : modelgen::RealGunRecipe(contract, &model, &error);
        if (!real) {
            if (error.empty()) {
                model = {};
                const bool made = contract.vehicle ? modelgen::VehicleRecipe(contract, &model, &error)
                                                   : modelgen::CrewGunRecipe(contract, &model, &error);
                if (made)
                    model.placeholder = true;
            }
            if (!error.empty()) {
                std::cerr << argv[i] << ": recipe: " << error << "\n";
                ok = false;
                continue;
            }
        }
        if (!modelgen::FitModel(contract, &model, &error)) {
            std::cerr << argv[i] << ": " << error << "\n";
            ok = false;
            continue;
        }
        modelgen::RoundToFloats(&model);
        for (const std::string& fault : modelgen::Validate(contract, model)) {
            std::cerr << fault << "\n";
            ok = false;
        }
        const std::string name = std::filesystem::path(argv[i]).filename().string();
        const std::string stem = std::filesystem::path(argv[i]).stem().string();
        const std::string source = contract.vehicle ? modelgen::EmitVehicleBuilder(contract, model, name)
                                                    : modelgen::EmitBuilder(contract, model, name);
        if (!WriteIfChanged(outDir / (stem + ".cpp"), source)) {
            std::cerr << (outDir / (stem + ".cpp")).string() << ": cannot be written\n";
            ok = false;
        }
        const modelgen::Box& e = contract.extent;
        if (contract.vehicle) {
            ++vehicles;
            // The hull's own size: every face outside the turret block.
            std::vector<modelgen::ModelGroup*> hull;
            for (modelgen::ModelGroup& g : model.groups)
                if (g.block == modelgen::BlockKind::kFixed)
                    hull.push_back(&g);
            double lo[3], hi[3];
            modelgen::Bounds(hull, lo, hi);
            const std::string id = contract.builder.substr(std::string("BuildVehicleModel").size());
            const bool variant = contract.HasVariant();
            vehicleFacts << "void " << contract.builder << (variant ? "(bool, bool);\n" : "(bool);\n");
            vehicleRows << "    {" << id << ", " << (variant ? "nullptr" : "&" + contract.builder) << ", "
                         << contract.triangles << ", " << contract.vertices << ", " << contract.inlineTriangles;
            for (int a = 0; a < 3; ++a)
                vehicleRows << ", " << modelgen::FloatLiteral(e.lo[a]) << ", " << modelgen::FloatLiteral(e.hi[a]);
            for (int a = 0; a < 2; ++a)
                vehicleRows << ", " << modelgen::FloatLiteral(lo[a]) << ", " << modelgen::FloatLiteral(hi[a]);
            int variantTriangles = 0;
            for (const modelgen::ModelGroup& g : model.groups)
                for (const modelgen::Face& f : g.faces)
                    variantTriangles += g.variant ? f.n : 0;
            vehicleRows << ", " << (model.placeholder ? "true" : "false") << ", "
                         << (variant ? "&" + contract.builder : std::string("nullptr")) << ", " << variantTriangles
                         << "},\n";
            continue;
        }
        ++weapons;
        facts << "    {" << contract.triangles << ", " << contract.vertices << ", " << contract.inlineTriangles << ", "
              << modelgen::FloatLiteral(e.lo[0]) << ", " << modelgen::FloatLiteral(e.hi[0]) << ", "
              << modelgen::FloatLiteral(e.lo[1]) << ", " << modelgen::FloatLiteral(e.hi[1]) << ", "
              << (model.placeholder ? "true" : "false") << "},  // " << contract.builder << "\n";
    }
    facts << "};\n";
    if (weapons && !WriteIfChanged(outDir / "weapon_model_facts.cpp", facts.str()))
        ok = false;
    vehicleFacts << "\nextern const VehicleModelFacts " << factsName << "[];\nextern const int32_t " << countName
                 << ";\nconst VehicleModelFacts " << factsName << "[] = {\n"
                 << vehicleRows.str() << "};\nconst int32_t " << countName << " = " << vehicles << ";\n";
    if (vehicles && !WriteIfChanged(outDir / "vehicle_model_facts.cpp", vehicleFacts.str()))
        ok = false;
    return ok ? 0 : 1;
}
