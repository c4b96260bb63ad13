/*
 * Creates the two shared thread pools, each on first use and with its own thread limit, so a full
 * one leaves the other's threads free.
 */
#include "core/Concurrency.h"

namespace kelvo::pools {
namespace {

QThreadPool *makePool(const char *name, int maxThreads)
{
    auto *pool = new QThreadPool;  // lives for the whole process
    pool->setObjectName(QString::fromLatin1(name));
    pool->setMaxThreadCount(maxThreads);
    // In milliseconds: a thread idle for 30 s ends, and the pool starts another when needed.
    pool->setExpiryTimeout(30000);
    return pool;
}

} // namespace

QThreadPool *userInitiated()
{
    static QThreadPool *pool = makePool("userInitiated", 64);
    return pool;
}

QThreadPool *utility()
{
    static QThreadPool *pool = makePool("utility", 32);
    return pool;
}

} // namespace kelvo::pools
