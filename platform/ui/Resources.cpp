/*
 * Registers the compiled-in resources once per run through a static initialiser.
 */
#include "platform/ui/Resources.h"

#include <QtGlobal>

void InitEditorResources()
{
    static const bool initialised = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)initialised;
}
