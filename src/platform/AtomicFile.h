#pragma once

#include "platform/FileStamp.h"

#include <QByteArray>
#include <QString>

namespace kelvo {

// The one way Kelvo replaces a file it keeps: the whole content goes to a temporary file in
// the same folder, every write, the sync and the close are checked, and only then does it take
// the file's place by a rename. Any failure leaves the old file byte for byte. A final link is
// followed, so a file kept elsewhere through a link stays where it is. `written`, when given,
// gets the stamp of the new file.
namespace AtomicFile {

bool write(const QString &path, const QByteArray &bytes, QString *error = nullptr,
           FileStamp *written = nullptr);

// A write beyond the process's file-size limit is then a write error instead of the end of
// the process (the system's default for SIGXFSZ). Called at start; write() makes sure too.
void ignoreFileSizeSignal();

} // namespace AtomicFile
} // namespace kelvo
