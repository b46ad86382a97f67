#pragma once

namespace rz::widgets
{

// Registers the images compiled into the ui library. The library is static,
// so nothing would pull its resources in without this call.
void initResources();

} // namespace rz::widgets
