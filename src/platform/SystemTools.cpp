#include "platform/SystemTools.h"

namespace kelvo {

FixedPathTable &SystemTools::table()
{
    static FixedPathTable tools;
    return tools;
}

FixedPathTable &SystemPaths::table()
{
    static FixedPathTable folders;
    return folders;
}

} // namespace kelvo
