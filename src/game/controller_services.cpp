#include "game/controller_services.h"

// The makers are installed by the libraries below the controller, which
// reads them: they are kept down here with their declarations.
namespace {
EditorFactory gEditorFactory = nullptr;
}  // namespace

void InstallEditorFactory(EditorFactory factory)
{
    gEditorFactory = factory;
}

EditorFactory InstalledEditorFactory()
{
    return gEditorFactory;
}
