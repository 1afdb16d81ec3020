#pragma once

namespace privileges {

// Gives up every capability and a set-user-ID or set-group-ID identity, once
// the port is open: nothing after that needs them.
void drop_all();

}  // namespace privileges
