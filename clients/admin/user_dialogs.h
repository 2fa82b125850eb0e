#pragma once
// The administration program's message boxes and file dialogs: the client programs' own.

#include "clients/rendering/user_dialogs.h"

namespace quorvane::admin {

using client::TQtUserDialogs;
using client::TUserDialogs;

}  // namespace quorvane::admin
