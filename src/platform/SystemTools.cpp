/*
 * Holds two separate path tables, each built on first use; the tools table starts with one
 * default, the folder table with none.
 */
#include "platform/SystemTools.h"

namespace kelvo {

FixedPathTable &SystemTools::table()
{
    static FixedPathTable *tools = [] {
        auto *table = new FixedPathTable;
        // Debian's iputils-ping lives in /bin.
        table->setDefault(QStringLiteral("/sbin/ping"), QStringLiteral("/bin/ping"));
        return table;
    }();
    return *tools;
}

FixedPathTable &SystemPaths::table()
{
    static FixedPathTable folders;
    return folders;
}

} // namespace kelvo
