#pragma once

#include <QThreadPool>

namespace kelvo::pools {

// Child-process runs and other long blocking work; large, so long runs never queue behind each other.
QThreadPool *userInitiated();
// File scans and other background reads.
QThreadPool *utility();

} // namespace kelvo::pools
