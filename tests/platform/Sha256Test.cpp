/*
 * Checks that hashing in pieces gives the published digest of "abc" and agrees with Qt's hash over
 * 3 MiB of repeatable random data.
 */
#include "platform/Sha256.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(Sha256, MatchesTheKnownDigestsInPieces)
{
    Sha256 abc;
    abc.add("a");
    abc.add("bc");
    EXPECT_EQ(abc.result().toHex(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    QByteArray data(3 << 20, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
    Sha256 big;
    // Three pieces of 1000003 bytes and a last one of 145719 cut across SHA-256's 64-byte blocks.
    for (qsizetype at = 0; at < data.size(); at += 1000003) {
        big.add(data.mid(at, 1000003));
    }
    EXPECT_EQ(big.result(), QCryptographicHash::hash(data, QCryptographicHash::Sha256));
}

} // namespace
} // namespace kelvo
