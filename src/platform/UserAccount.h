#pragma once

#include <QtGlobal>

namespace kelvo::UserAccount {

// The real user id of this process (not the effective one).
quint32 realUserId();

} // namespace kelvo::UserAccount
