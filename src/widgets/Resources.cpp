#include "widgets/Resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares its function in the enclosing namespace, so it is
// called from the global one.
static void registerRezarudoResources()
{
    Q_INIT_RESOURCE(rezarudo);
}

namespace rz::widgets
{

void initResources()
{
    static const bool done = (registerRezarudoResources(), true);
    Q_UNUSED(done);
}

} // namespace rz::widgets
